// The self-update: version checks through both services, downloads over
// https from the fake server, unpacking, the install that happens only for
// a signed program, the registration failure logged without the login, and
// the program's version folder and INI entry.
#include "service/ws/AtualizacaoAutomatica.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/ServidorSoapFalso.h"
#include "foundation/Criptografia.h"
#include "foundation/GlobalVAR.h"
#include "platform/IniArquivo.h"
#include "service/ws/ApoioWS.h"
#include "service/ws/WebServiceConfluxo.h"
#include "support/CapturaLog.h"
#include "support/CertificadoTeste.h"
#include "support/PastaTemporaria.h"

namespace tv::ws {
namespace {

namespace fs = std::filesystem;
using teste::ConteudoPasta;
using teste::LeArquivo;
using teste::ModuloMultiRef;
using teste::RespostaInfoCliente;

// One name serves as the executable, the zip entry and, with ".sig" added, the signature.
const char* const Programa = "ServicoVandoroTidevault";
const char* const Usuario = "cliente-backup";
const char* const Senha = "s3nh@-do-registro";
const char* const ClasseLog = "TAtualizacaoAutomaticaService";

// The mask drops the file type and keeps the permission bits. The struct starts zeroed, so a file
// that cannot be read gives 0, which matches none of the expected modes.
mode_t Modo(const std::string& pArquivo) {
    struct stat estado {};
    ::stat(pArquivo.c_str(), &estado);
    return estado.st_mode & 07777;
}

// Looks only at lines logged under ClasseLog; the level must match exactly, while the text may be
// any part of the line.
bool LogTem(teste::CapturaLog& pCaptura, const std::string& pNivel, const std::string& pTrecho) {
    for (const auto& linha : pCaptura.Linhas(ClasseLog))
        if (linha.Nivel == pNivel && linha.Texto.find(pTrecho) != std::string::npos) return true;
    return false;
}

// Each test gets its own folder, https server, key pair and old executable, so nothing installed
// by one is seen by the next. The one state shared between tests is the global VersaoSistema,
// which is saved and restored.
class AtualizacaoAutomaticaTest : public ::testing::Test {
protected:
    void SetUp() override {
        vVersaoAnterior = VersaoSistema;
        // Pins the running version that the tests compare against, whatever the build's own
        // version is.
        VersaoSistema = "v.29.07ze0";
        // The certificate has to exist before the server is built from it; Configuracao later
        // names the same file as the CA.
        teste::GeraCertificadoAutoassinado(vPasta / "cert.pem", vPasta / "cert.key");
        vServidor = std::make_unique<teste::ServidorSoapFalso>(vPasta / "cert.pem", vPasta / "cert.key");
        vServidor->ExigeLogin(Usuario, Senha);
        fs::create_directories(vPasta / "app");
        vExecutavel = vPasta / "app/" + Programa;
        teste::EscreveArquivo(vExecutavel, "programa antigo");
        // Deliberately different from the 0755 of an installed program, so the mode alone tells
        // whether the file was replaced.
        fs::permissions(vExecutavel, static_cast<fs::perms>(0700));
        // The update compares file dates, so the old program is put an hour back and a copy
        // written during the test is newer. This has to follow the write, which would set the date
        // to now.
        fs::last_write_time(vExecutavel, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    void TearDown() override { VersaoSistema = vVersaoAnterior; }

    // A configuration with which everything works: both services and the version site are the fake
    // server, and the trusted key is vChave's. A test for one fault changes a single field of the
    // returned copy.
    TConfiguracaoServicosWeb Configuracao() const {
        TConfiguracaoServicosWeb configuracao;
        configuracao.EnderecoWSRegistro = vServidor->Url() + "/WebRegistro/services/IRegistroPort?wsdl";
        configuracao.UsuarioWSRegistro = Usuario;
        configuracao.SenhaWSRegistro = Senha;
        configuracao.EnderecoWSAtualizacao = vServidor->Url() + "/confluxoonline/services/WebServiceConfluxo?wsdl";
        configuracao.SiteVersoes = vServidor->Url() + "/";
        configuracao.ChavePublicaAtualizacao = vChave.PublicaBase64();
        configuracao.ArquivoCA = vPasta / "cert.pem";
        return configuracao;
    }
    std::unique_ptr<TAtualizacaoAutomaticaService> Servico(const TConfiguracaoServicosWeb& pConfiguracao) const {
        auto servico = std::make_unique<TAtualizacaoAutomaticaService>(pConfiguracao);
        // Places VERSOES_N and VERSOES_OLD under the temporary app folder.
        servico->SetCaminhoPastaLocal(vPasta / "app/");
        return servico;
    }
    std::unique_ptr<TAtualizacaoAutomaticaService> Servico() const { return Servico(Configuracao()); }

    // A zipped version holding the new program and its signature.
    std::string PacoteAssinado(const std::string& pConteudo) const {
        // The archive stays in the test's root folder after its bytes are read, so a listing of
        // that folder includes pacote.zip.
        const std::string arquivo = vPasta / "pacote.zip";
        teste::CriaZip(arquivo, {{Programa, pConteudo}, {std::string(Programa) + ".sig", vChave.Assina(pConteudo)}});
        return LeArquivo(arquivo);
    }
    // A downloaded copy waiting in VERSOES_N, newer than the executable.
    void VersaoBaixada(const std::string& pConteudo, const std::string* pAssinatura) const {
        fs::create_directories(vPasta / "app/VERSOES_N");
        teste::EscreveArquivo(vPasta / "app/VERSOES_N/" + Programa, pConteudo);
        // A null pointer means no signature file at all, which is a different case from an
        // unreadable one.
        if (pAssinatura) teste::EscreveArquivo(vPasta / "app/VERSOES_N/" + Programa + ".sig", *pAssinatura);
    }

    std::string vVersaoAnterior;
    // Declared before the server, so it is destroyed after it and the certificate files outlive
    // their user.
    teste::PastaTemporaria vPasta;
    std::unique_ptr<teste::ServidorSoapFalso> vServidor;
    teste::ChaveTeste vChave;
    std::string vExecutavel;
};

// Each row is one reply of the registration service, and the check is made without downloading. A
// module counts when it passes the system filter, has a link that is not blank and offers a
// version above v.29.07ze0.
TEST_F(AtualizacaoAutomaticaTest, ModulesSetTheFlagOnlyWhenLinkedOfTheSystemAndNewer) {
    struct Caso {
        std::vector<std::array<std::string, 3>> modulos;  // system, available version, link
        std::string codSistema;
        bool disponivel;
    };
    // Never contacted: the test ends by expecting an empty download list.
    const std::string link = "https://127.0.0.1:1/versoes/pacote.zip";
    // The filter is trimmed, and a blank one accepts any system: "  " lets ERP through, while "
    // BKP " finds the second module. In the row with ERP at v.30.01ze0 and BKP at v.29.06ze0, the
    // newer ERP must not count for BKP, so the flag stays off.
    const std::vector<Caso> casos = {
        {{{"BKP", "v.30.01ze0", link}}, "", true},
        {{{"BKP", "v.29.07ze0", link}}, "", false},
        {{{"BKP", "v.28", link}}, "", false},
        {{{"BKP", "v.30.01ze0", "  "}}, "", false},
        {{{"ERP", "v.30.01ze0", link}}, "BKP", false},
        {{{"ERP", "v.30.01ze0", link}}, "  ", true},
        {{{"ERP", "v.30.01ze0", link}, {"BKP", "v.30.01ze0", link}}, " BKP ", true},
        {{{"ERP", "v.30.01ze0", link}, {"BKP", "v.29.06ze0", link}}, "BKP", false},
        {{}, "", false},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        std::vector<std::string> modulos;
        for (size_t m = 0; m < casos[i].modulos.size(); ++m) {
            const auto& [sistema, versao, endereco] = casos[i].modulos[m];
            // The ids start at 1 to match the links that RespostaInfoCliente writes.
            modulos.push_back(ModuloMultiRef("id" + std::to_string(m + 1), sistema, versao, endereco));
        }
        vServidor->DefineResposta("FInfoCliente", RespostaInfoCliente("FInfoCliente", modulos));
        // A new service for each row, so a flag raised by one reply cannot carry over to the next.
        auto servico = Servico();
        // The call returns false even in the rows where a version is found; the outcome is read
        // from the flags below.
        EXPECT_FALSE(servico->VerificaAtualizacao("11222333000181", casos[i].codSistema, false));
        EXPECT_EQ(servico->TemNovaVersaoDisponivel(), casos[i].disponivel) << "case " << i;
        EXPECT_FALSE(servico->TemNovaVersaoBaixada()) << "case " << i;
        EXPECT_FALSE(servico->NovaVersaoBaixadaProntaParaAtualizacao()) << "case " << i;
        EXPECT_FALSE(servico->VerificandoAtualizacao()) << "case " << i;
        EXPECT_FALSE(servico->SuspendeTarefasAgendadas()) << "case " << i;
    }
    EXPECT_TRUE(vServidor->Downloads().empty());
}

// Follows one version through the whole path: check, download, unpacking, date comparison and
// install, with the flags read at each stage.
TEST_F(AtualizacaoAutomaticaTest, SignedVersionIsDownloadedUnpackedAndInstalledAtomically) {
    vServidor->DefineArquivo("/versoes/pacote.zip", PacoteAssinado("programa novo"));
    // The link carries a login of its own: it must not reach the log.
    const std::string link = "https://baixa:pw-secreta@" + vServidor->Url().substr(8) + "/versoes/pacote.zip";
    vServidor->DefineResposta("FInfoCliente",
                              RespostaInfoCliente("FInfoCliente", {ModuloMultiRef("id1", "BKP", "v.30.01ze0", link)}));
    // Opened before the check so that it covers the download too, where the link's login could
    // show up.
    teste::CapturaLog log;
    auto servico = Servico();
    EXPECT_FALSE(servico->VerificaAtualizacao("11222333000181", "BKP", true));
    EXPECT_TRUE(servico->TemNovaVersaoDisponivel());
    EXPECT_TRUE(servico->TemNovaVersaoBaixada());
    EXPECT_TRUE(servico->NovaVersaoBaixadaProntaParaAtualizacao());
    // Scheduled tasks are held back while a version waits to be installed; the same flag is
    // expected off after the install.
    EXPECT_TRUE(servico->SuspendeTarefasAgendadas());
    EXPECT_FALSE(servico->RealizandoDownloadVersao());
    EXPECT_EQ(ConteudoPasta(vPasta / "app/VERSOES_N"),
              (std::vector<std::string>{Programa, std::string(Programa) + ".sig"}));  // the archive is gone

    EXPECT_TRUE(servico->TemNovaVersaoLocalBaixada(vExecutavel, ""));
    EXPECT_TRUE(LogTem(log, "DEBUG", "Resultado da comparação de datas dos executáveis: O executável baixado é mais "
                                     "novo do que o executável local. Executável local está desatualizado."));
    EXPECT_TRUE(servico->AtualizaVersaoLocalBaixada(vExecutavel, ""));
    EXPECT_EQ(LeArquivo(vExecutavel), "programa novo");
    // The new file gets the mode of a program and does not inherit the 0700 of the one it
    // replaces.
    EXPECT_EQ(Modo(vExecutavel), 0755u);
    EXPECT_EQ(LeArquivo(vPasta / "app/VERSOES_OLD/OLD-" + Programa), "programa antigo");
    EXPECT_TRUE(ConteudoPasta(vPasta / "app/VERSOES_N").empty());
    // Listing the whole folder also shows that no temporary file of the install stays beside the
    // program.
    EXPECT_EQ(ConteudoPasta(vPasta / "app"), (std::vector<std::string>{Programa, "VERSOES_N", "VERSOES_OLD"}));
    EXPECT_FALSE(servico->TemNovaVersaoDisponivel());
    EXPECT_FALSE(servico->TemNovaVersaoBaixada());
    EXPECT_FALSE(servico->SuspendeTarefasAgendadas());

    EXPECT_TRUE(LogTem(log, "DEBUG", "Realizando download do arquivo https://127.0.0.1:"));
    EXPECT_TRUE(LogTem(log, "DEBUG", "Atualização concluída."));
    const std::string texto = log.Texto();
    EXPECT_EQ(texto.find("pw-secreta"), std::string::npos);
    EXPECT_EQ(texto.find(Senha), std::string::npos);
    // HTTP Basic authentication sends user and password as Base64, so the encoded pair would
    // reveal them just as the plain text does.
    EXPECT_EQ(texto.find(TCriptografia::EncriptaBase64(std::string(Usuario) + ":" + Senha)), std::string::npos);
}

// Each row pairs a signature file with a configured key. A refusal must leave the old program and
// the waiting copy as they were and log its reason; only the last two rows install.
TEST_F(AtualizacaoAutomaticaTest, UnsignedOrWronglySignedProgramsAreNeverInstalled) {
    const teste::ChaveTeste outraChave;
    const std::string novo = "programa novo";
    const std::string assinaturaCerta = vChave.Assina(novo);
    const std::string assinaturaOutraChave = outraChave.Assina(novo);
    const std::string assinaturaOutroConteudo = vChave.Assina("outro programa");
    const std::string lixo = "isto nao e uma assinatura";
    // The signature file may hold the 64 raw bytes or their Base64 text, and the key may be Base64
    // or PEM; the two installing rows cover both forms of each.
    const std::string assinaturaBase64 = TCriptografia::EncriptaBase64(assinaturaCerta);
    struct Caso {
        const std::string* assinatura;
        std::string chave;
        std::string motivo;  // "" : installed
    };
    const std::string base64 = vChave.PublicaBase64();
    // The row order matters: only SetUp gives the executable mode 0700 and the loop does not set
    // it again, so the refusals, which check that mode, come before the rows that install.
    const std::vector<Caso> casos = {
        {nullptr, base64, "assinatura não encontrada"},
        {&assinaturaOutraChave, base64, "a assinatura não confere"},
        {&assinaturaOutroConteudo, base64, "a assinatura não confere"},
        {&lixo, base64, "assinatura não encontrada ou ilegível"},
        {&assinaturaCerta, "", "nenhuma chave pública de atualização configurada (ChavePublicaAtualizacao)"},
        {&assinaturaCerta, "abc", "não é uma chave Ed25519 válida"},
        {&assinaturaCerta, outraChave.PublicaBase64(), "a assinatura não confere"},
        {&assinaturaBase64, vChave.PublicaPem(), ""},
        {&assinaturaCerta, base64, ""},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        // Text and date are put back for every row, because an installing row replaces the program
        // and its date.
        teste::EscreveArquivo(vExecutavel, "programa antigo");
        fs::last_write_time(vExecutavel, fs::file_time_type::clock::now() - std::chrono::hours(1));
        // Clears the previous row's signature too; otherwise a row without one would find it.
        fs::remove_all(vPasta / "app/VERSOES_N");
        VersaoBaixada(novo, casos[i].assinatura);
        TConfiguracaoServicosWeb configuracao = Configuracao();
        configuracao.ChavePublicaAtualizacao = casos[i].chave;
        teste::CapturaLog log;
        const bool instalado = Servico(configuracao)->AtualizaVersaoLocalBaixada(vExecutavel, "");
        EXPECT_EQ(instalado, casos[i].motivo.empty()) << "case " << i;
        if (instalado) {
            EXPECT_EQ(LeArquivo(vExecutavel), novo) << "case " << i;
            continue;
        }
        EXPECT_EQ(LeArquivo(vExecutavel), "programa antigo") << "case " << i;
        EXPECT_EQ(Modo(vExecutavel), 0700u) << "case " << i;
        EXPECT_EQ(LeArquivo(vPasta / "app/VERSOES_N/" + Programa), novo) << "case " << i;
        // VERSOES_OLD is expected even after a refusal, but no half-installed file beside the
        // program.
        EXPECT_EQ(ConteudoPasta(vPasta / "app"), (std::vector<std::string>{Programa, "VERSOES_N", "VERSOES_OLD"}))
            << "case " << i;
        EXPECT_TRUE(LogTem(log, "ERRO", "Atualização não realizada: ")) << "case " << i;
        EXPECT_TRUE(LogTem(log, "ERRO", casos[i].motivo)) << "case " << i;
    }
}

// First a link straight to the program, without an archive, then the same kind of link over plain
// http on the same service object.
TEST_F(AtualizacaoAutomaticaTest, PlainProgramComesWithItsSignatureAndHttpLinksAreRefused) {
    vServidor->DefineArquivo("/versoes/" + std::string(Programa), "programa novo");
    vServidor->DefineArquivo("/versoes/" + std::string(Programa) + ".sig", vChave.Assina("programa novo"));
    // The query must not become part of the saved name: the file is expected as the plain program
    // name.
    const std::string link = vServidor->Url() + "/versoes/" + Programa + "?canal=estavel";
    vServidor->DefineResposta("FInfoCliente",
                              RespostaInfoCliente("FInfoCliente", {ModuloMultiRef("id1", "BKP", "v.30.01ze0", link)}));
    auto servico = Servico();
    servico->VerificaAtualizacao("11222333000181", "", true);
    EXPECT_TRUE(servico->TemNovaVersaoBaixada());
    EXPECT_TRUE(servico->NovaVersaoBaixadaProntaParaAtualizacao());  // already where it belongs
    EXPECT_EQ(LeArquivo(vPasta / "app/VERSOES_N/" + Programa), "programa novo");
    // Succeeds only if the signature was fetched as well, since the link names just the program
    // and an unsigned one is refused.
    EXPECT_TRUE(servico->AtualizaVersaoLocalBaixada(vExecutavel, ""));
    EXPECT_EQ(LeArquivo(vExecutavel), "programa novo");

    // Taken before the refused check, so an equal count afterwards proves that no request was made
    // for the file.
    const size_t downloads = vServidor->Downloads().size();
    const std::string http = "http://" + vServidor->Url().substr(8) + "/versoes/" + Programa;
    vServidor->DefineResposta("FInfoCliente",
                              RespostaInfoCliente("FInfoCliente", {ModuloMultiRef("id1", "BKP", "v.31.01ze0", http)}));
    teste::CapturaLog log;
    servico->VerificaAtualizacao("11222333000181", "", true);
    EXPECT_TRUE(servico->TemNovaVersaoDisponivel());
    // The new version is still reported as available, but the flag of the earlier download must
    // not survive a refused one.
    EXPECT_FALSE(servico->TemNovaVersaoBaixada());
    EXPECT_EQ(vServidor->Downloads().size(), downloads);
    EXPECT_TRUE(LogTem(log, "ERRO", "versões só são baixadas por https"));
}

// The same service object goes through three replies: a newer version, an equal one and a fault.
// Each check must clear the flags left by the one before.
TEST_F(AtualizacaoAutomaticaTest, UpdateCheckServiceVersionsAndTheirDownloadPath) {
    const auto resposta = [](const std::string& pVersao, const std::string& pNome) {
        return teste::EnvelopeSoap(std::string("<retornaVersaoResponse xmlns=\"") + NamespaceServicoConfluxo +
                                   "\"><retornaVersaoReturn><arquivoCabecalho><descricao>Serviço Backup</descricao>"
                                   "</arquivoCabecalho><complemento>BKP</complemento><nome>" + pNome +
                                   "</nome><versao>" + pVersao + "</versao></retornaVersaoReturn>"
                                   "</retornaVersaoResponse>");
    };
    vServidor->ExigeLogin("", "");  // the update-check service asks for none
    // A name from the server is only a base name here, whatever it holds.
    vServidor->DefineResposta("retornaVersao", resposta("v.30.01ze0", "../../pacote.zip"));
    // The server keeps the file under the decoded path, made of the folder, the description and
    // the name exactly as the reply gave them.
    vServidor->DefineArquivo("/documentos/Serviço Backup/../../pacote.zip", PacoteAssinado("programa novo"));
    teste::CapturaLog log;
    auto servico = Servico();
    // The failure message at the end of the test shows the roles: 7 is the group and BKP the
    // complement.
    EXPECT_FALSE(servico->VerificaAtualizacao(7, "v.29.07ze0", "BKP", true));
    EXPECT_TRUE(servico->TemNovaVersaoDisponivel());
    EXPECT_TRUE(servico->TemNovaVersaoBaixada());
    EXPECT_TRUE(servico->NovaVersaoBaixadaProntaParaAtualizacao());
    // The unpacked files land in VERSOES_N although the name in the reply begins with "../../".
    EXPECT_EQ(ConteudoPasta(vPasta / "app/VERSOES_N"),
              (std::vector<std::string>{Programa, std::string(Programa) + ".sig"}));
    EXPECT_EQ(ConteudoPasta(vPasta.Caminho()), (std::vector<std::string>{"app", "cert.key", "cert.pem", "pacote.zip"}));
    // Has to be an ASSERT: with no call recorded, the index on the next line would be out of
    // range.
    ASSERT_EQ(vServidor->Chamadas().size(), 1u);
    // The configured address ends in "?wsdl", which the call itself must leave out.
    EXPECT_EQ(vServidor->Chamadas()[0].Caminho, "/confluxoonline/services/WebServiceConfluxo");
    EXPECT_TRUE(LogTem(log, "DEBUG", "Versão retornada com sucesso. Versão Web: v.30.01ze0. Complemento: BKP"));
    EXPECT_TRUE(LogTem(log, "DEBUG", "Verificando novas versões: Versão Local: v.29.07ze0 / Versão Web: v.30.01ze0. "
                                     "Complemento: BKP"));
    // The description and the name are each encoded as a single path segment: ç becomes %C3%A7,
    // the space %20, and the slashes inside the name %2F, so its ".." parts are not resolved on
    // the way.
    EXPECT_TRUE(LogTem(log, "DEBUG", "A Versão Web é mais nova que a Versão Local. Complemento: BKP. Realizando "
                                     "download: " + vServidor->Url() + "/documentos/Servi%C3%A7o%20Backup/..%2F..%2Fpacote.zip"));

    // The offered version now equals the local one; equal is not newer, so nothing is fetched.
    vServidor->DefineResposta("retornaVersao", resposta("v.29.07ze0", "pacote.zip"));
    const size_t downloads = vServidor->Downloads().size();
    servico->VerificaAtualizacao(7, "v.29.07ze0", "BKP", true);
    EXPECT_FALSE(servico->TemNovaVersaoDisponivel());
    EXPECT_FALSE(servico->TemNovaVersaoBaixada());
    EXPECT_EQ(vServidor->Downloads().size(), downloads);
    EXPECT_TRUE(LogTem(log, "DEBUG", "A Versão Local é igual ou mais nova que a Versão Web. Complemento: BKP."));

    // A fault sent with status 500 is still read as SOAP: the logged reason is the fault's own
    // text, not the HTTP status.
    vServidor->DefineResposta("retornaVersao", teste::FaultSoap("soapenv:Server", "grupo inexistente"), 500);
    servico->VerificaAtualizacao(7, "v.29.07ze0", "BKP", true);
    EXPECT_FALSE(servico->TemNovaVersaoDisponivel());
    // The busy flag has to be released on failure as well as on success.
    EXPECT_FALSE(servico->VerificandoAtualizacao());
    EXPECT_TRUE(LogTem(log, "ERRO", "Falha ao obter informações de nova versão. Motivo: grupo inexistente. "
                                    "Grupo/Complemento: 7/BKP"));
}

// A refused login comes back as a bare HTTP 401, so here the status line is the logged reason, and
// the password that was tried must not appear with it.
TEST_F(AtualizacaoAutomaticaTest, RegistrationFailureIsLoggedWithoutTheLogin) {
    TConfiguracaoServicosWeb configuracao = Configuracao();
    configuracao.SenhaWSRegistro = "senha-errada-secreta";
    teste::CapturaLog log;
    Servico(configuracao)->VerificaAtualizacao("11222333000181", "", true);
    EXPECT_TRUE(LogTem(log, "ERRO", "Falha ao obter informações de nova versão. Motivo: Falha na chamada SOAP "
                                    "FInfoCliente: HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(log.Texto().find("senha-errada-secreta"), std::string::npos);
}

TEST_F(AtualizacaoAutomaticaTest, VersionFolderBesideTheExecutable) {
    fs::create_directories(vPasta / "app/VERSOES_N");
    teste::EscreveArquivo(vPasta / "app/VERSOES_N/" + Programa, "programa novo");
    teste::EscreveArquivo(vPasta / "app/VERSOES_N/" + Programa + ".sig", vChave.Assina("programa novo"));
    auto servico = Servico();
    std::string versoes;
    teste::CapturaLog log;
    // Only compares and reports: the folder of the waiting copy comes back through versoes and
    // nothing is installed yet.
    EXPECT_TRUE(servico->TemNovaVersaoLocal(vExecutavel, versoes, true));
    EXPECT_EQ(versoes, vPasta / "app/VERSOES_N/");
    EXPECT_EQ(servico->CaminhoPastaLocal(), vPasta / "app/");

    // An older copy is no update.
    fs::last_write_time(vPasta / "app/VERSOES_N/" + Programa,
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    // The copy is now two hours old and the program one, so the copy loses the comparison and the
    // call returns without touching the program.
    EXPECT_FALSE(servico->AtualizaVersaoLocal(vExecutavel, true));
    EXPECT_EQ(LeArquivo(vExecutavel), "programa antigo");
    // These methods speak of the executable "da rede", where the ones for a downloaded copy say
    // "baixado"; the texts are otherwise built alike.
    const std::string resultado = "Resultado da comparação de datas dos executáveis: ";
    EXPECT_TRUE(LogTem(log, "DEBUG", resultado + "O executável da rede é mais novo do que o executável local. "
                                                 "Executável local está desatualizado."));
    EXPECT_TRUE(LogTem(log, "DEBUG", resultado + "O executável local é mais novo do que o executável da rede. "
                                                 "Executável local já está atualizado."));
    EXPECT_TRUE(LogTem(log, "DEBUG", "Processo de atualização não será realizado."));

    // With the copy newer again, the same call installs it, which shows that the date alone held
    // it back.
    fs::last_write_time(vPasta / "app/VERSOES_N/" + Programa, fs::file_time_type::clock::now());
    EXPECT_TRUE(servico->AtualizaVersaoLocal(vExecutavel, true));
    EXPECT_EQ(LeArquivo(vExecutavel), "programa novo");
    EXPECT_FALSE(fs::exists(vPasta / "app/VERSOES_N/" + Programa));
    EXPECT_EQ(LeArquivo(vPasta / "app/VERSOES_OLD/OLD-" + Programa), "programa antigo");
}

// The extension picks the treatment: rar is refused, zip is unpacked, and any other file is copied
// as it is. The last argument asks for the archive to be deleted, which happens only after a
// successful extraction.
TEST_F(AtualizacaoAutomaticaTest, ExtraiArquivoByExtension) {
    auto servico = Servico();
    const std::string destino = vPasta / "destino/";
    fs::create_directories(destino);
    teste::EscreveArquivo(vPasta / "v.rar", "rar");
    EXPECT_FALSE(servico->ExtraiArquivo(vPasta / "v.rar", destino, true));
    EXPECT_TRUE(fs::exists(vPasta / "v.rar"));

    teste::EscreveArquivo(vPasta / "leia.txt", "texto");
    EXPECT_TRUE(servico->ExtraiArquivo(vPasta / "leia.txt", destino, true));
    EXPECT_EQ(LeArquivo(destino + "leia.txt"), "texto");
    // Already in the folder: left whole, not copied onto itself.
    EXPECT_TRUE(servico->ExtraiArquivo(destino + "leia.txt", destino, true));
    EXPECT_EQ(LeArquivo(destino + "leia.txt"), "texto");

    // The upper-case extension shows that its case does not matter.
    teste::CriaZip(vPasta / "a.ZIP", {{"a.txt", "a"}});
    EXPECT_TRUE(servico->ExtraiArquivo(vPasta / "a.ZIP", destino, false));
    EXPECT_TRUE(fs::exists(vPasta / "a.ZIP"));
    // The second run writes over the a.txt left by the first and, with true, removes the archive.
    EXPECT_TRUE(servico->ExtraiArquivo(vPasta / "a.ZIP", destino, true));
    EXPECT_FALSE(fs::exists(vPasta / "a.ZIP"));
    EXPECT_EQ(LeArquivo(destino + "a.txt"), "a");

    // From destino/ this name would lead to fora.txt in the test's root folder, which is where the
    // test looks for it.
    teste::CriaZip(vPasta / "b.zip", {{"../fora.txt", "x"}});
    teste::CapturaLog log;
    EXPECT_FALSE(servico->ExtraiArquivo(vPasta / "b.zip", destino, true));
    EXPECT_FALSE(fs::exists(vPasta / "fora.txt"));
    // A refused archive is kept although deletion was asked for.
    EXPECT_TRUE(fs::exists(vPasta / "b.zip"));
    EXPECT_TRUE(LogTem(log, "ERRO", "Falha ao extrair arquivo. entrada recusada no arquivo zip: \"../fora.txt\""));
}

// The INI may hold the running version or a newer one. An absent or empty entry is filled with the
// running version, while an older one makes the check fail and is left as it was.
TEST_F(AtualizacaoAutomaticaTest, ProgramVersionInTheIniFile) {
    auto servico = Servico();
    const std::string ini = vPasta / "VandoroTidevault.ini";
    struct Caso {
        std::string gravada;  // "-" : no key
        bool valida;
        std::string depois;
    };
    const std::vector<Caso> casos = {
        {"-", true, "v.29.07ze0"},
        {"", true, "v.29.07ze0"},
        {"v.29.07ze0", true, "v.29.07ze0"},
        {"v.30.01ze0", true, "v.30.01ze0"},
        {"v.29.06ze0", false, "v.29.06ze0"},
    };
    for (const auto& caso : casos) {
        std::filesystem::remove(ini);
        // For "-" nothing is written, and since the file was just removed, the check starts
        // without any INI at all.
        if (caso.gravada != "-") TIniFile(ini).WriteString("SISTEMA", "VERSAO", caso.gravada);
        EXPECT_EQ(servico->ValidaVersaoSistemaINI(ini), caso.valida) << caso.gravada;
        // The default "?" tells a missing key from an empty one.
        EXPECT_EQ(TIniFile(ini).ReadString("SISTEMA", "VERSAO", "?"), caso.depois) << caso.gravada;
    }
    EXPECT_FALSE(servico->ValidaVersaoSistemaINI(" "));
    // Writes without comparing: the last row left v.29.06ze0 there, which the check refused and
    // this call replaces.
    servico->AtualizaVersaoSistemaINI(ini);
    EXPECT_EQ(TIniFile(ini).ReadString("SISTEMA", "VERSAO", "?"), "v.29.07ze0");
    // The folder does not exist, so the write cannot succeed; the test passes as long as nothing
    // is thrown.
    servico->AtualizaVersaoSistemaINI(vPasta / "nao-existe/x.ini");  // ignored
}

}  // namespace
}  // namespace tv::ws
