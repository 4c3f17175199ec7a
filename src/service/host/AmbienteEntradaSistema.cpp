#include "service/host/AmbienteEntradaSistema.h"

#include <sys/stat.h>

#include "foundation/Conexao.h"
#include "foundation/Enum.h"
#include "foundation/GlobalVAR.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/Relogio.h"
#include "schema/FuncoesBD.h"

namespace tv {

namespace {

std::string NomeDoModulo() { return RetornaNomeModulo(static_cast<TModuloSistema>(ModuloSistema)); }

}  // namespace

std::string TAmbienteEntradaSistema::NomeExecutavel() { return tv::NomeExecutavel(); }

std::string TAmbienteEntradaSistema::VersaoFirebird() { return TFuncoesBD::RetornaVersaoFB(); }

bool TAmbienteEntradaSistema::FirebirdRodando() { return TFuncoesBD::FireBirdRodando(); }

bool TAmbienteEntradaSistema::Pausa(std::chrono::milliseconds pDuracao) {
    return RelogioAtual()->Aguarda(pDuracao, &vParada);
}

bool TAmbienteEntradaSistema::BancoRegistrado() {
    return TConexao::get().VerificaParametrosConexaoRegistroWindows(NomeDoModulo());
}

bool TAmbienteEntradaSistema::ArquivoExiste(const std::string& pCaminho) {
    struct stat info;
    return ::stat(pCaminho.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void TAmbienteEntradaSistema::RegistraBanco(const std::string& pCaminho) {
    if (!TConexao::get().AtualizaOuInsereParametrosConexaoRegistroWindows(NomeDoModulo(), pCaminho, "", ""))
        throw Exception("Não foi possível gravar o banco de dados do serviço no registro.");
}

int32_t TAmbienteEntradaSistema::InstanciasEmExecucao() { return InstanciasDoExecutavel(CaminhoExecutavel()); }

int32_t InstanciasDoExecutavel(const std::string& pCaminho) {
    int32_t quantos = 0;
    for (const auto& processo : ListaProcessos())
        if (CaminhoExecutavelDoProcesso(processo.Pid) == pCaminho) ++quantos;
    return quantos;
}

}  // namespace tv
