/*
 * Looks settings up by name in a registry content held in memory and applies the rules for absent,
 * empty and wrongly typed values. Le() fills that content from the configured store, and the
 * constructor takes one already read. Texto and Inteiro both fetch through Valor and raise the
 * errors built by the two helpers.
 */
#include "foundation/Definicoes.h"

#include <utility>

#include "platform/Excecao.h"
#include "platform/RegistroArquivo.h"

namespace tv {

namespace {

Exception NaoConfigurada(const char* pNome) {
    return Exception(std::string("A definição \"") + pNome + "\" não está configurada em \"" + CaminhoChaveDefinicoes +
                     "\".");
}

Exception TipoErrado(const char* pNome, const char* pTipo) {
    return Exception(std::string("A definição \"") + pNome + "\" em \"" + CaminhoChaveDefinicoes + "\" não é " +
                     pTipo + ".");
}

}  // namespace

TDefinicoes TDefinicoes::Le() {
    return TDefinicoes(TRegistroArquivo(TRegistroArquivo::CaminhoConfigurado()).Le());
}

TDefinicoes::TDefinicoes(TConteudoRegistro pRegistro) : vRegistro(std::move(pRegistro)) {}

const TValorRegistro* TDefinicoes::Valor(const char* pNome) const {
    return vRegistro.Valor(CaminhoChaveDefinicoes, pNome);
}

std::string TDefinicoes::Texto(const TDefinicaoTexto& pDefinicao) const {
    const TValorRegistro* valor = Valor(pDefinicao.Nome);
    if (!valor) {
        if (pDefinicao.Padrao) return pDefinicao.Padrao;
        throw NaoConfigurada(pDefinicao.Nome);
    }
    // The type is checked before emptiness, so a wrong type is reported as such. An ExpandString
    // is returned as stored, with no expansion here.
    if (valor->Tipo != TTipoValorRegistro::String && valor->Tipo != TTipoValorRegistro::ExpandString)
        throw TipoErrado(pDefinicao.Nome, "um texto");
    if (valor->Texto.empty() && !pDefinicao.Padrao) throw NaoConfigurada(pDefinicao.Nome);
    return valor->Texto;
}

int32_t TDefinicoes::Inteiro(const TDefinicaoInteiro& pDefinicao) const {
    const TValorRegistro* valor = Valor(pDefinicao.Nome);
    if (!valor) {
        // Tests whether a default exists, not its value, so a default of 0 would count.
        if (pDefinicao.Padrao) return *pDefinicao.Padrao;
        throw NaoConfigurada(pDefinicao.Nome);
    }
    if (valor->Tipo != TTipoValorRegistro::DWord) throw TipoErrado(pDefinicao.Nome, "um número inteiro");
    // Keeps the 32 bits as they are: 4294967295 is returned as -1, and a caller that casts back to
    // unsigned regains the stored number.
    return static_cast<int32_t>(static_cast<uint32_t>(valor->Inteiro));
}

}  // namespace tv
