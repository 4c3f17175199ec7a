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
// first 5 minutes after the join).
//
// Run again, it changes only what its options name: the company of the same
// CNPJ and the plan of the same PATH are updated, never duplicated; the
// company keeps its name unless --empresa is given, and the plan keeps its
// description, options (VERIFICADADOS...), retries and keep-count. A new plan
// gets a random UUID as its unique id, which later runs keep (an id that
// cannot name the run's work files, or that another plan has, as earlier
// versions of this tool made them, is replaced, and the tool says so).
//
// CNPJ is the company's CNPJ, 12 letters or digits and 2 check digits
// (11.222.333/0001-81, 12.ABC.345/01DE-35), or a CPF of 11 digits
// (529.982.247-25), typed with or without its punctuation; its check digits
// must be right. It is stored without punctuation, letters in upper case
// (11222333000181, 12ABC34501DE35, 52998224725). DIR, and PATH when it is a
// file of this machine given relative to the current folder, are stored as
// absolute paths.
//
// Every value is checked before anything is written, against what its
// column holds (characters of WIN1252, as many as the column counts) and,
// for PATH, what gbak keeps of a database's name (255 bytes, "localhost:"
// included for a path of this machine): a value that does not fit, a time
// that is not HH:NN of a day (stored as HH:NN), a count that is not a whole
// number in its range or a CNPJ or CPF that is not one ends the run with
// exit code 2 and a line naming the option or variable (never showing a
// password); a password missing from the environment, with 1; any later
// failure (the server, the database) with 1, leaving the company, settings
// and plan as they were.
//
// Passwords come from the environment, never the command line:
//   TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD   the server's login, for the
//                                               service database and PATH
//   TIDEVAULT_SENHA_NUVEM                       the cloud account's password
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "configuracao/ConfiguracaoInstalacao.h"
#include "configuracao/ValoresConfiguracao.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/DateTime.h"
#include "platform/PastaAplicacao.h"
#include "platform/SqlCaminho.h"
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

using tv::configuracao::TValorRecusado;

TValorRecusado Invalido(const std::string& pOpcao, const std::string& pValor, const std::string& pRegra) {
    return TValorRecusado(pOpcao, "valor inválido \"" + pValor + "\" (" + pRegra + ")");
}

// The time of a day as the schedule stores it, "HH:NN".
std::string Horario(const std::string& pTexto) {
    tv::TDateTime hora = 0;
    if (!tv::TryStrToTime(pTexto, hora)) throw Invalido("--horarios", pTexto, "use HH:MM, de 00:00 a 23:59");
    return tv::FormatDateTime("hh:nn", hora);
}

int32_t Inteiro(const std::string& pOpcao, const std::string& pTexto, int32_t pMinimo, int32_t pMaximo) {
    int32_t valor = 0;
    const auto fim = pTexto.data() + pTexto.size();
    const auto [ponteiro, erro] = std::from_chars(pTexto.data(), fim, valor);
    if (erro != std::errc() || ponteiro != fim || valor < pMinimo || valor > pMaximo)
        throw Invalido(pOpcao, pTexto,
                       "um número inteiro de " + std::to_string(pMinimo) + " a " + std::to_string(pMaximo));
    return valor;
}

// The service and the Firebird server resolve a relative path from their own
// folders: what is stored is resolved here, from the operator's.
std::string CaminhoAbsoluto(const std::string& pCaminho) {
    return std::filesystem::absolute(pCaminho).lexically_normal().string();
}

// A database path on this machine written relative to the current folder
// (it has a "/"); a path on another host, or an alias of the server, stays.
std::string CaminhoBancoAbsoluto(const std::string& pCaminho) {
    const bool local = tv::CaminhoPeloServidor(pCaminho) == "localhost:" + pCaminho;
    if (!local || pCaminho.front() == '/' || pCaminho.find('/') == std::string::npos) return pCaminho;
    return CaminhoAbsoluto(pCaminho);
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

    namespace cfg = tv::configuracao;
    std::vector<std::string> horarios;
    int32_t minutos = 0, linhasExemplo = -1;
    std::string cnpj, erp, usuario, senha, senhaNuvem;
    try {
        if (opcoes["--programa"].empty()) throw Invalido("--programa", "", "a pasta do programa");
        if (opcoes["--erp"].empty()) throw Invalido("--erp", "", "o banco de dados do ERP");
        erp = CaminhoBancoAbsoluto(opcoes["--erp"]);
        cfg::CaminhoErpUtilizavel("--erp", erp);
        cnpj = cfg::CnpjOuCpf("--cnpj", opcoes["--cnpj"]);
        if (opcoes.count("--empresa")) {
            if (opcoes["--empresa"].empty()) throw Invalido("--empresa", "", "o nome da empresa");
            cfg::CabeNaColuna("--empresa", opcoes["--empresa"], cfg::ColunaNomeEmpresa);
        }
        cfg::CabeNaColuna("--usuario-nuvem", opcoes["--usuario-nuvem"], cfg::ColunaUsuarioNuvem);
        cfg::CabeNaColuna("--nuvem", opcoes["--nuvem"], cfg::ColunaValorConfiguracao);
        if (opcoes.count("--horarios"))
            for (const auto& horario : Lista(opcoes["--horarios"])) horarios.push_back(Horario(horario));
        if (opcoes.count("--horarios") && horarios.empty())
            throw Invalido("--horarios", opcoes["--horarios"], "use HH:MM, de 00:00 a 23:59");
        if (opcoes.count("--a-cada") && !opcoes.count("--horarios"))
            minutos = Inteiro("--a-cada", opcoes["--a-cada"], 1, 24 * 60);
        if (opcoes.count("--cria-erp-exemplo"))
            linhasExemplo = Inteiro("--cria-erp-exemplo", opcoes["--cria-erp-exemplo"], 0, 10000000);

        usuario = Ambiente("TIDEVAULT_FB_USER", "SYSDBA");
        senha = Ambiente("TIDEVAULT_FB_PASSWORD");
        senhaNuvem = Ambiente("TIDEVAULT_SENHA_NUVEM");
        cfg::CabeNaColuna("TIDEVAULT_FB_USER", usuario, cfg::ColunaUsuarioBD);
        cfg::SenhaCabeNaColuna("TIDEVAULT_FB_PASSWORD", senha, cfg::ColunaSenhaBD);
        cfg::SenhaCabeNaColuna("TIDEVAULT_SENHA_NUVEM", senhaNuvem, cfg::ColunaSenhaNuvem);
    } catch (const TValorRecusado& E) {
        std::fprintf(stderr, "tidevault-configura: %s\n", E.what());
        return 2;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "tidevault-configura: %s\n", E.what());
        return 1;
    }

    try {
        tv::DefineGlobaisDoPrograma();
        tv::InicializaClienteFirebird();
        std::string programa = CaminhoAbsoluto(opcoes["--programa"]);
        if (programa.back() != '/') programa += '/';
        // The tool's own log lines go beside the service's.
        tv::DefinePastaAplicacao(programa);

        const tv::TParametrosConexao servico{programa + "Banco/VandoroBackup.FB", usuario, senha};
        if (cfg::CriaBancoSeAusente(servico)) std::printf("service database created: %s\n", servico.Database.c_str());
        tv::TSQLConnection conexao(servico);
        // Registered only once the login is known to open it: a wrong one
        // would take the service's database away from a working service.
        conexao.Open();
        cfg::RegistraBancoServico(servico);
        cfg::AtualizaEsquema(conexao);

        const tv::TParametrosConexao origem{erp, usuario, senha};
        if (linhasExemplo >= 0 && cfg::CriaErpExemplo(origem, linhasExemplo))
            std::printf("sample ERP database created: %s\n", origem.Database.c_str());

        // The company, the settings and the plan are written together or
        // not at all: a plan the database refuses leaves the rows as they were.
        conexao.StartTransaction();
        cfg::TContaNuvem conta;
        conta.Url = opcoes["--nuvem"];
        conta.Cnpj = cnpj;
        if (opcoes.count("--empresa")) conta.NomeEmpresa = opcoes["--empresa"];
        conta.Usuario = opcoes["--usuario-nuvem"];
        conta.Senha = senhaNuvem;
        const int32_t empresa = cfg::GravaEmpresa(conexao, conta);
        if (opcoes.count("--sem-email")) {
            cfg::GravaConfiguracao(conexao, "ENVIAEMAILNOTIFICACAO", "0");
            cfg::GravaConfiguracao(conexao, "ENVIAEMAILSUCESSO", "0");
        }
        if (opcoes.count("--envio-unico")) cfg::GravaConfiguracao(conexao, "UPLOADHTTP", "0");

        cfg::TPlanoConfigurado plano;
        plano.Descricao = "Backup de " + origem.Database;
        plano.Origem = origem;
        // Else the next whole minute at least 30 s away.
        plano.Horarios = !horarios.empty() ? horarios : cfg::HorariosACada(tv::Now() + 90.0 / 86400.0, minutos);
        const cfg::TPlanoGravado gravado = cfg::GravaPlano(conexao, empresa, plano);
        conexao.Commit();
        conexao.Close();
        if (cfg::EscreveIniSeAusente(programa)) std::printf("INI file written: %sVandoroTidevault.ini\n", programa.c_str());
        if (!gravado.UniqueIDSubstituido.empty())
            std::printf("plan %d: its unique id \"%s\" cannot name its work files or is another plan's; it is now %s "
                        "(the copies stored under the old one stay at the cloud)\n",
                        gravado.ID, gravado.UniqueIDSubstituido.c_str(), gravado.UniqueID.c_str());
        std::printf("plan %d (unique id %s) backs up %s to %s at %zu time(s) a day\n", gravado.ID,
                    gravado.UniqueID.c_str(), origem.Database.c_str(), conta.Url.c_str(), plano.Horarios.size());
        tv::LogArquivo().Destroy();
        return 0;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "tidevault-configura: %s\n", E.what());
        tv::LogArquivo().Destroy();
        return 1;
    }
}
