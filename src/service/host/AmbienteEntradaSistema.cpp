#include "service/host/AmbienteEntradaSistema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>


#include "foundation/Conexao.h"
#include "foundation/Enum.h"
#include "foundation/GlobalVAR.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/RegistroArquivo.h"
#include "platform/Relogio.h"
#include "schema/FuncoesBD.h"

namespace tv {

namespace {

std::string NomeDoModulo() { return RetornaNomeModulo(static_cast<TModuloSistema>(ModuloSistema)); }

}  // namespace

std::string TAmbienteEntradaSistema::NomeExecutavel() { return tv::NomeExecutavel(); }

void TAmbienteEntradaSistema::LeRegistro() { TRegistroArquivo(TRegistroArquivo::CaminhoConfigurado()).Le(); }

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

int32_t TAmbienteEntradaSistema::InstanciasEmExecucao() {
    // Held until the process ends; children do not inherit it (O_CLOEXEC),
    // so a gbak left behind by a killed service holds nothing.
    static TDescritorArquivo trava;
    if (trava.Aberto()) return 1;
    const std::string caminho = CaminhoExecutavel();
    auto executavel = TDescritorArquivo::Abre(caminho, O_RDONLY | O_CLOEXEC);
    if (executavel.Aberto() && ::flock(executavel.Descritor(), LOCK_EX | LOCK_NB) == 0) {
        trava = std::move(executavel);
        return 1;
    }
    // Held by another process (of this installation, or of one in another
    // folder whose program is a hard link of this file), or a file system
    // without locks: the processes of this path are counted.
    return InstanciasDoExecutavel(caminho);
}

int32_t InstanciasDoExecutavel(const std::string& pCaminho) {
    int32_t quantos = 0;
    for (const auto& processo : ListaProcessos())
        if (CaminhoExecutavelDoProcesso(processo.Pid) == pCaminho) ++quantos;
    return quantos;
}

}  // namespace tv
