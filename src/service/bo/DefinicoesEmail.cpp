#include "service/bo/DefinicoesEmail.h"

#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"

namespace tv {

namespace {

std::string Le(const TWindowsRegistryUtil& pRegistro, const char* pNome, const char* pPadrao) {
    if (!pRegistro.ValueExists(ChaveDefinicoes, pNome)) return pPadrao;
    return pRegistro.ReadString(ChaveDefinicoes, pNome);
}

}  // namespace

TDefinicoesEmail LeDefinicoesEmail() {
    const auto& registro = TWindowsRegistryUtil::get();
    TDefinicoesEmail definicoes;
    definicoes.EnderecoSiteFabricante = Le(registro, "EnderecoSiteFabricante", EnderecoSiteFabricantePadrao);
    definicoes.ArquivoCAEmail = Le(registro, "ArquivoCAEmail", "");
    return definicoes;
}

}  // namespace tv
