#include "support/BancoServico.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include <filesystem>
#include <stdexcept>

#include "foundation/GlobalVAR.h"
#include "platform/DescritorArquivo.h"
#include "schema/AtualizadorBD.h"
#include "support/RegistroTeste.h"

namespace tv::teste {

namespace {

// The model is shared by every process of the same test binary build (ctest
// runs each test in a process of its own): it is named after the binary's
// path and modification time, built once under a file lock, and replaced
// when the binary is rebuilt.
std::string PastaModelos() {
    const std::string base = PastaDosBancosTeste().empty() ? std::filesystem::temp_directory_path().string()
                                                            : PastaDosBancosTeste();
    const std::string pasta = base + "/tidevault-modelos";
    ::mkdir(pasta.c_str(), 0777);
    ::chmod(pasta.c_str(), 0777);
    return pasta;
}

std::string Hexa(std::size_t pValor) {
    char texto[17];
    std::snprintf(texto, sizeof texto, "%016zx", pValor);
    return texto;
}

std::string ConstroiModelo() {
    DefineGlobaisDoPrograma();
    const std::string executavel = std::filesystem::read_symlink("/proc/self/exe").string();
    struct stat dados {};
    ::stat(executavel.c_str(), &dados);
    const std::string prefixo = "servico-" + Hexa(std::hash<std::string>{}(executavel)) + "-";
    const std::string versao = Hexa(std::hash<std::string>{}(std::to_string(dados.st_mtim.tv_sec) + "." +
                                                             std::to_string(dados.st_mtim.tv_nsec) + VersaoSistema));
    const std::string pasta = PastaModelos();
    const std::string caminho = pasta + "/" + prefixo + versao + ".fdb";

    TDescritorArquivo trava = TDescritorArquivo::Abre(pasta + "/" + prefixo + "trava", O_RDWR | O_CREAT | O_CLOEXEC);
    if (!trava.Aberto() || ::flock(trava.Descritor(), LOCK_EX) != 0)
        throw std::runtime_error("trava do banco de serviço modelo: " + ErroDoSistema());
    if (std::filesystem::exists(caminho)) return caminho;

    // Models of earlier builds of this binary go.
    for (const auto& entrada : std::filesystem::directory_iterator(pasta)) {
        const std::string nome = entrada.path().filename().string();
        if (nome.rfind(prefixo, 0) == 0 && nome.size() > 4 && nome.substr(nome.size() - 4) == ".fdb")
            std::filesystem::remove(entrada.path());
    }
    const std::string temporario = pasta + "/" + prefixo + versao + ".novo";
    std::filesystem::remove(temporario);
    {
        RegistroTeste registro;
        TSQLConnection conexao(LoginTeste(temporario));
        conexao.CreateDatabase();
        TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&conexao, false);
        const std::string erros = TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
        const bool falhou = TAtualizadorBDService::VerificaErroEmSegundoPlano();
        if (falhou) {
            conexao.DropDatabase();
            throw std::runtime_error("banco de serviço modelo não atualizado: " + erros);
        }
    }
    std::filesystem::rename(temporario, caminho);
    return caminho;
}

}  // namespace

const std::string& BancoServico::CaminhoModelo() {
    static const std::string caminho = ConstroiModelo();
    return caminho;
}

BancoServico::BancoServico() : BancoDescartavel("servico.fdb") {
    std::filesystem::copy_file(CaminhoModelo(), vCaminho);
    // The server's own user opens the copy.
    ::chmod(vCaminho.c_str(), 0666);
    vConexao.Open();
}

}  // namespace tv::teste
