#pragma once
// The program's own settings: the key
// SOFTWARE\QVX Zavevezodev\Vandoro Tide Vault\Definicoes of the registry store,
// seeded at installation from packaging/registry-defaults.json. Every setting
// the program reads is declared below, with its type and, for a few, the
// default it takes when absent. Built-in secrets are settings, never literals
// in the code.
//
// TDefinicoes is a snapshot: Le() reads the store once, and an operation
// takes every value it needs from that one read (a login, a token request and
// the call it serves, one schema update, one look at the Firebird server). An
// operation takes a snapshot of its own, so a value changed in the store is
// seen by the next operation, never half-way through one. The same read also
// answers the other keys of the store (Registro(): the connection parameters
// of a module).
//
// One rule for a value that is not there, here and nowhere else:
//   - a setting declared with a default takes it when the value is absent (a
//     value present, even empty, is taken as it stands);
//   - any other setting that is absent or holds an empty text raises
//     Exception "A definição \"<name>\" não está configurada em \"<key>\"."
// A value of another type raises "A definição \"<name>\" em \"<key>\" não é
// um texto." (or "não é um número inteiro."). Messages name the setting,
// never its value.
//
// A plain value, cheap to move; Le() may be called from any thread, and a
// snapshot belongs to the operation that read it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ConteudoRegistro.h"

namespace tv {

// The key below the product key (form D of TWindowsRegistryUtil).
constexpr const char* ChaveDefinicoes = "Vandoro Tide Vault\\Definicoes";
// The full key path, for messages and for tools that read the store directly.
constexpr const char* CaminhoChaveDefinicoes = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes";

// A text setting; Padrao null: required.
struct TDefinicaoTexto {
    const char* Nome;
    const char* Padrao = nullptr;
};
// A DWORD setting; Padrao none: required.
struct TDefinicaoInteiro {
    const char* Nome;
    std::optional<int32_t> Padrao = std::nullopt;
};

namespace definicao {

// The database login taken when none is registered (foundation/Conexao.h),
// and the registry key other modules look in.
inline constexpr TDefinicaoTexto UsuarioPadraoBD{"UsuarioPadraoBD"};
inline constexpr TDefinicaoTexto SenhaPadraoBD{"SenhaPadraoBD"};
inline constexpr TDefinicaoTexto ChaveRegistroAlternativa{"ChaveRegistroAlternativa"};
// The seconds a database connection waits for the server to answer when it
// opens (foundation/Conexao.h).
inline constexpr TDefinicaoInteiro TempoLimiteConexaoBD{"TempoLimiteConexaoBD", 30};
// The key of the scrambler of stored passwords (foundation/Criptografia.h).
inline constexpr TDefinicaoTexto ChaveCriptografia{"ChaveCriptografia"};
inline constexpr TDefinicaoInteiro CriptografiaM1{"CriptografiaM1"};
inline constexpr TDefinicaoInteiro CriptografiaM2{"CriptografiaM2"};
inline constexpr TDefinicaoInteiro CriptografiaM3{"CriptografiaM3"};
// The Firebird server of this machine (schema/FuncoesBD.h): its process
// names, separated by ",", and the program that reports its version.
inline constexpr TDefinicaoTexto ProcessosFirebird{"ProcessosFirebird", "firebird,fbguard"};
inline constexpr TDefinicaoTexto ProgramaServidorFirebird{"ProgramaServidorFirebird", "/usr/sbin/firebird"};
// The user the local Firebird server runs as: the backup steps give their
// work folder to its group (service/bo/PastaTrabalho.h).
inline constexpr TDefinicaoTexto UsuarioServidorFirebird{"UsuarioServidorFirebird", "firebird"};
// The cloud client (service/cloud/QVXCloudAPI.h): its OAuth client and an
// optional file of certificate authorities (empty: the system's store).
inline constexpr TDefinicaoTexto ClienteOAuthQVXCloud{"ClienteOAuthQVXCloud"};
inline constexpr TDefinicaoTexto SegredoOAuthQVXCloud{"SegredoOAuthQVXCloud"};
inline constexpr TDefinicaoTexto ArquivoCAQVXCloud{"ArquivoCAQVXCloud", ""};
// The e-mail notices (service/bo/DefinicoesEmail.h): the maker's web address
// in their footer and in the test mail, and an optional file of the
// certificate authorities of a private mail server (empty: the system's
// store).
inline constexpr TDefinicaoTexto EnderecoSiteFabricante{"EnderecoSiteFabricante",
                                                        "https://www.qvxzevevivezuz.com.br"};
inline constexpr TDefinicaoTexto ArquivoCAEmail{"ArquivoCAEmail", ""};
// What the schema updater writes into a new service database
// (schema/AtualizadorBD.h): the deployment's hosts and the stored passwords
// of the built-in user ADMIN.
inline constexpr TDefinicaoTexto EnderecoServidorPadrao{"EnderecoServidorPadrao"};
inline constexpr TDefinicaoTexto HostNuvemQVX{"HostNuvemQVX"};
inline constexpr TDefinicaoTexto HostHistoricoVersoes{"HostHistoricoVersoes"};
inline constexpr TDefinicaoTexto SenhaAdminInicial{"SenhaAdminInicial"};
inline constexpr TDefinicaoTexto SenhaAdminScript2304{"SenhaAdminScript2304"};
inline constexpr TDefinicaoTexto SenhaAdminScript2702{"SenhaAdminScript2702"};
// The key of the encrypted backup archives (service/bo/CifraArquivoBackup.h),
// 32 hexadecimal digits. No default: the setup step draws one for each
// installation and never replaces it.
inline constexpr TDefinicaoTexto ChaveArquivoBackup{"ChaveArquivoBackup"};
// The self-update and the maker's SOAP services (service/ws/ConfiguracaoWS.h):
// their addresses, the registration service's login, the key that must have
// signed a program before it is installed and an optional file of
// certificate authorities. Empty means not configured; the update-check
// service of the local machine is the default of EnderecoLocalWSConfluxo.
inline constexpr TDefinicaoTexto EnderecoWSRegistro{"EnderecoWSRegistro", ""};
inline constexpr TDefinicaoTexto UsuarioWSRegistro{"UsuarioWSRegistro", ""};
inline constexpr TDefinicaoTexto SenhaWSRegistro{"SenhaWSRegistro", ""};
inline constexpr TDefinicaoTexto EnderecoWSAtualizacao{"EnderecoWSAtualizacao", ""};
inline constexpr TDefinicaoTexto EnderecoLocalWSConfluxo{"EnderecoLocalWSConfluxo",
                                                         "http://localhost:8080/confluxoweb/services/WebServiceConfluxo"};
inline constexpr TDefinicaoTexto SiteVersoes{"SiteVersoes", ""};
inline constexpr TDefinicaoTexto ChavePublicaAtualizacao{"ChavePublicaAtualizacao", ""};
inline constexpr TDefinicaoTexto ArquivoCAServicosWeb{"ArquivoCAServicosWeb", ""};

// Every setting above that the installation defaults hold (each of them).
inline constexpr std::array Textos{&UsuarioPadraoBD,      &SenhaPadraoBD,        &ChaveRegistroAlternativa,
                                   &ChaveCriptografia,    &ProcessosFirebird,    &ProgramaServidorFirebird,
                                   &UsuarioServidorFirebird,
                                   &ClienteOAuthQVXCloud, &SegredoOAuthQVXCloud, &ArquivoCAQVXCloud,
                                   &EnderecoSiteFabricante, &ArquivoCAEmail,
                                   &EnderecoServidorPadrao, &HostNuvemQVX,       &HostHistoricoVersoes,
                                   &SenhaAdminInicial,    &SenhaAdminScript2304, &SenhaAdminScript2702,
                                   &EnderecoWSRegistro,   &UsuarioWSRegistro,    &SenhaWSRegistro,
                                   &EnderecoWSAtualizacao, &EnderecoLocalWSConfluxo, &SiteVersoes,
                                   &ChavePublicaAtualizacao, &ArquivoCAServicosWeb};
inline constexpr std::array Inteiros{&TempoLimiteConexaoBD, &CriptografiaM1, &CriptografiaM2, &CriptografiaM3};
// Settings the setup step makes for each installation instead: the defaults
// hold none of them (a shipped value would be a key built into the product).
inline constexpr std::array GeradasNaInstalacao{&ChaveArquivoBackup};

}  // namespace definicao

class TDefinicoes {
public:
    // One read of the store in use (TRegistroArquivo::CaminhoConfigurado());
    // a missing file is an empty store. Raises EInOutError when the store
    // cannot be read or is not valid.
    static TDefinicoes Le();
    // A snapshot of a content already read (a file of defaults, tests).
    explicit TDefinicoes(TConteudoRegistro pRegistro);

    // The value by the rule above.
    std::string Texto(const TDefinicaoTexto& pDefinicao) const;
    int32_t Inteiro(const TDefinicaoInteiro& pDefinicao) const;

    // The whole store as this snapshot read it.
    const TConteudoRegistro& Registro() const { return vRegistro; }

private:
    const TValorRegistro* Valor(const char* pNome) const;

    TConteudoRegistro vRegistro;
};

}  // namespace tv
