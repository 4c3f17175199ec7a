#include "support/ChaveCriptografiaPadrao.h"

#include <stdexcept>
#include <string>

#include "foundation/Definicoes.h"
#include "platform/ConteudoRegistro.h"
#include "platform/RegistroArquivo.h"
#include "support/RegistroTeste.h"

namespace tv::teste {

TChaveCriptografia ChaveCriptografiaPadrao() {
    const TConteudoRegistro padroes = TRegistroArquivo(CaminhoPadroesRegistro()).Le();
    const auto valor = [&](const char* pNome, TTipoValorRegistro pTipo) -> const TValorRegistro& {
        const TValorRegistro* v = padroes.Valor(CaminhoChaveDefinicoes, pNome);
        if (!v || v->Tipo != pTipo)
            throw std::runtime_error(std::string("sem ") + pNome + " em " + CaminhoPadroesRegistro());
        return *v;
    };
    TChaveCriptografia chave;
    chave.Chave = valor("ChaveCriptografia", TTipoValorRegistro::String).Texto;
    chave.M1 = static_cast<uint32_t>(valor("CriptografiaM1", TTipoValorRegistro::DWord).Inteiro);
    chave.M2 = static_cast<uint32_t>(valor("CriptografiaM2", TTipoValorRegistro::DWord).Inteiro);
    chave.M3 = static_cast<uint32_t>(valor("CriptografiaM3", TTipoValorRegistro::DWord).Inteiro);
    return chave;
}

void InstalaChaveCriptografiaPadrao() { TCriptografia::DefineChave(ChaveCriptografiaPadrao()); }

}  // namespace tv::teste
