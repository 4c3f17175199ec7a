#include "service/host/AmbienteEntradaSistema.h"

#include <sys/stat.h>

#include <filesystem>

#include "foundation/Conexao.h"
#include "foundation/Enum.h"
#include "foundation/GlobalVAR.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/RegistroArquivo.h"
#include "platform/Relogio.h"
#include "schema/FuncoesBD.h"
#include "service/host/TravaInstancia.h"

namespace tv {

namespace {

std::string NomeDoModulo() { return RetornaNomeModulo(static_cast<TModuloSistema>(ModuloSistema)); }

}  // namespace

std::string TAmbienteEntradaSistema::NomeExecutavel() { return tv::NomeExecutavel(); }

void TAmbienteEntradaSistema::LeRegistro() { TRegistroArquivo(TRegistroArquivo::CaminhoConfigurado()).Le(); }

std::optional<TModoArquivo> TAmbienteEntradaSistema::ModoRegistro() {
    TModoArquivo arquivo{TRegistroArquivo::CaminhoConfigurado()};
    struct stat info;
    if (::stat(arquivo.Caminho.c_str(), &info) != 0) return std::nullopt;
    arquivo.Modo = info.st_mode & 07777;
    return arquivo;
}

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

bool TAmbienteEntradaSistema::TomaInstancia() {
    // Held until the process ends; children do not inherit it (O_CLOEXEC),
    // so a gbak left behind by a killed service holds nothing.
    static TDescritorArquivo trava;
    if (trava.Aberto()) return true;
    const std::string caminho = CaminhoTravaInstancia(PastaAplicacao());
    // The log makes its folder as it writes; the first start may come here
    // before any line was written. A folder that cannot be made is refused
    // for its own reason (a folder the service may not write in, a full
    // disk), not for the missing file that would follow.
    std::error_code erro;
    std::filesystem::create_directories(std::filesystem::path(caminho).parent_path(), erro);
    if (erro) throw ErroTravaInstancia(caminho, erro.value());
    trava = TomaTravaInstancia(caminho);
    return trava.Aberto();
}

}  // namespace tv
