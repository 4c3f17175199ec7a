// Points an installation of the service at an ERP database and the cloud,
// as the companion desktop program does on Windows:
//
//   tidevault-configura --programa DIR --erp PATH --nuvem URL --cnpj CNPJ
//       --usuario-nuvem USER [--empresa NAME] [--horarios HH:NN[,HH:NN...]]
//       [--a-cada MINUTES] [--cria-erp-exemplo ROWS] [--sem-email] [--envio-unico]
//
// It makes the service database DIR/Banco/VandoroBackup.FB through the local
// Firebird server when it is missing, registers it in the settings store
// ($TIDEVAULT_REGISTRY_FILE, else the system's) and brings it to the
// program's version; writes the company of CNPJ with its cloud account and
// the cloud address; writes one plan backing up PATH to the cloud, run every
// day at the times given (--horarios), or every MINUTES minutes from the
// next whole minute at least 30 s away (--a-cada); and writes the INI file
// DIR/VandoroTidevault.ini when it is missing. --cria-erp-exemplo makes PATH
// as a small sample ERP database with ROWS rows when it is missing;
// --sem-email turns the notices off; --envio-unico sends each archive to the
// cloud in one request instead of in parts (which the cloud joins, checked
// first 5 minutes after the join). Existing company and plan rows of the
// same CNPJ and PATH are updated, never duplicated.
//
// Passwords come from the environment, never the command line:
//   TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD   the server's login, for the
//                                               service database and PATH
//   TIDEVAULT_SENHA_NUVEM                       the cloud account's password
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "configuracao/ConfiguracaoInstalacao.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/PastaAplicacao.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"

namespace {

std::string Ambiente(const char* pNome, const char* pPadrao = nullptr) {
    const char* valor = std::getenv(pNome);
    if (valor && *valor) return valor;
    if (pPadrao) return pPadrao;
    throw std::runtime_error(std::string("variável de ambiente ") + pNome + " não definida");
}

std::vector<std::string> Lista(const std::string& pTexto) {
    std::vector<std::string> itens;
    std::stringstream fluxo(pTexto);
    for (std::string item; std::getline(fluxo, item, ',');)
        if (!item.empty()) itens.push_back(item);
    return itens;
}

int Uso() {
    std::fprintf(stderr,
                 "usage: tidevault-configura --programa DIR --erp PATH --nuvem URL --cnpj CNPJ --usuario-nuvem USER\n"
                 "         [--empresa NAME] [--horarios HH:NN,...] [--a-cada MINUTES] [--cria-erp-exemplo ROWS]\n"
                 "         [--sem-email] [--envio-unico]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opcoes;
    for (int i = 1; i < argc; ++i) {
        const std::string opcao = argv[i];
        if (opcao == "--sem-email" || opcao == "--envio-unico") {
            opcoes[opcao] = "1";
        } else if (opcao.rfind("--", 0) == 0 && i + 1 < argc) {
            opcoes[opcao] = argv[++i];
        } else {
            return Uso();
        }
    }
    for (const char* exigida : {"--programa", "--erp", "--nuvem", "--cnpj", "--usuario-nuvem"})
        if (!opcoes.count(exigida)) return Uso();
    if (!opcoes.count("--horarios") && !opcoes.count("--a-cada")) return Uso();

    try {
        namespace cfg = tv::configuracao;
        tv::DefineGlobaisDoPrograma();
        tv::InicializaClienteFirebird();
        std::string programa = opcoes["--programa"];
        if (programa.back() != '/') programa += '/';
        // The tool's own log lines go beside the service's.
        tv::DefinePastaAplicacao(programa);

        const std::string usuario = Ambiente("TIDEVAULT_FB_USER", "SYSDBA");
        const std::string senha = Ambiente("TIDEVAULT_FB_PASSWORD");
        const tv::TParametrosConexao servico{programa + "Banco/VandoroBackup.FB", usuario, senha};
        if (cfg::CriaBancoSeAusente(servico)) std::printf("service database created: %s\n", servico.Database.c_str());
        cfg::RegistraBancoServico(servico);
        tv::TSQLConnection conexao(servico);
        conexao.Open();
        cfg::AtualizaEsquema(conexao);

        const tv::TParametrosConexao erp{opcoes["--erp"], usuario, senha};
        if (opcoes.count("--cria-erp-exemplo") && cfg::CriaErpExemplo(erp, std::stoi(opcoes["--cria-erp-exemplo"])))
            std::printf("sample ERP database created: %s\n", erp.Database.c_str());

        cfg::TContaNuvem conta;
        conta.Url = opcoes["--nuvem"];
        conta.Cnpj = opcoes["--cnpj"];
        conta.NomeEmpresa = opcoes.count("--empresa") ? opcoes["--empresa"] : "Empresa " + conta.Cnpj;
        conta.Usuario = opcoes["--usuario-nuvem"];
        conta.Senha = Ambiente("TIDEVAULT_SENHA_NUVEM");
        const int32_t empresa = cfg::GravaEmpresa(conexao, conta);
        if (opcoes.count("--sem-email")) {
            cfg::GravaConfiguracao(conexao, "ENVIAEMAILNOTIFICACAO", "0");
            cfg::GravaConfiguracao(conexao, "ENVIAEMAILSUCESSO", "0");
        }
        if (opcoes.count("--envio-unico")) cfg::GravaConfiguracao(conexao, "UPLOADHTTP", "0");

        cfg::TPlanoConfigurado plano;
        plano.Descricao = "Backup de " + erp.Database;
        plano.UniqueID = "plano-" + conta.Cnpj;
        plano.Origem = erp;
        if (opcoes.count("--horarios")) {
            plano.Horarios = Lista(opcoes["--horarios"]);
        } else {
            // The next whole minute at least 30 s away.
            plano.Horarios = cfg::HorariosACada(tv::Now() + 90.0 / 86400.0, std::stoi(opcoes["--a-cada"]));
        }
        const int32_t id = cfg::GravaPlano(conexao, empresa, plano);
        conexao.Close();
        if (cfg::EscreveIniSeAusente(programa)) std::printf("INI file written: %sVandoroTidevault.ini\n", programa.c_str());
        std::printf("plan %d backs up %s to %s at %zu time(s) a day\n", id, erp.Database.c_str(), conta.Url.c_str(),
                    plano.Horarios.size());
        tv::LogArquivo().Destroy();
        return 0;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "tidevault-configura: %s\n", E.what());
        tv::LogArquivo().Destroy();
        return 1;
    }
}
