// The cloud rules that read the account status: the status sync and its
// attempts, the availability check before a backup and its pauses, the
// company check with the server's reasons, and the space check with the
// low-space notice.
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/bo/EmpresaBO.h"
#include "foundation/Criptografia.h"
#include "platform/Excecao.h"
#include "platform/SqlConsulta.h"
#include "service/bo/ApoioNuvem.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

// What UltimoErro holds when a status query got no reply or raised; kept in one place because
// several tests compare it whole.
const std::string SemStatus = "Sem resposta do servidor ao tentar consultar status.";

class QVXCloudBOStatusTest : public RegrasNuvem {
protected:
    // One object serves all calls of a test, so UltimoErro after a later call can still show what
    // an earlier one left; the space table makes its own object per row for this reason.
    TQVXCloudBO bo{&banco.Conexao()};
};

// Availability before a backup: the status query failing k times.
struct CasoDisponibilidade {
    const char* Nome;
    // How often it strikes matters: 0 injects nothing, and -1 goes on for as long as the row runs.
    FalhaInjetada Falha;
    bool Disponivel;
    // Counts every HTTP request to the status route, so it adds up the attempts of all syncs, not
    // the syncs.
    size_t Consultas;                 // status requests made
    // In the order taken. The attempts inside one sync add no entry; only the wait after a failed
    // sync does.
    std::vector<long long> Pausas;    // ms
};

TEST_F(QVXCloudBOStatusTest, AvailabilityWithTheStatusFailingKTimes) {
    // A sync makes up to 5 attempts and the check up to 4 syncs. Five no-replies use up the first
    // sync, one pause of 500 ms follows, and request 6 answers. Without any answer that is 4 x 5 =
    // 20 requests, with a pause after the last sync as well. A 500 raises and ends its sync at
    // once, hence 4 x 1 = 4 requests with the same four pauses.
    const std::vector<CasoDisponibilidade> casos = {
        {"answers at once", Vezes(Responde(404), 0), true, 1, {}},
        {"3 no-replies: the first sync's 4th attempt", Vezes(Responde(404), 3), true, 4, {}},
        {"5 no-replies: the first sync fails, 500 ms, the second answers", Vezes(Responde(404), 5), true, 6, {500}},
        {"401 twice: a dropped token, then a new one", Vezes(Responde(401), 2), true, 3, {}},
        {"never answers: 4 syncs of 5 attempts, 4 pauses", Vezes(Responde(404), -1), false, 20,
         {500, 500, 500, 500}},
        {"raises every time: each sync ends at its first attempt", Vezes(Responde(500), -1), false, 4,
         {500, 500, 500, 500}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The cloud, its request list and the clock outlive a row, so all three are emptied;
        // otherwise counts and pauses would add up over the table.
        nuvem.LimpaFalhas();
        nuvem.LimpaRequisicoes();
        relogio->Limpa();
        // The row without failures is left uninjected, so that it runs against the cloud's
        // ordinary answer.
        if (caso.Falha.Vezes != 0) nuvem.InjetaFalha("/api/consultarStatus", caso.Falha);
        EXPECT_EQ(bo.VerificaDispQVXCloud(empresa), caso.Disponivel);
        EXPECT_EQ(Pedidos("/api/consultarStatus"), caso.Consultas);
        // The fixture's clock records a pause and moves on at once, so the 2 seconds of the
        // longest rows cost no real time.
        EXPECT_EQ(relogio->Pausas(), caso.Pausas);
    }
}

TEST_F(QVXCloudBOStatusTest, SynchronisationReturnsTheStatusAndCopiesTheAccountData) {
    // The amount the cloud gives back as espacoUtilizado; a fraction is used so that a rounding on
    // the way would show.
    nuvem.DefineEspacoAdicional(CnpjNuvem, 12.5);
    // The empty contact and the blank password look alike but follow different rules: the first
    // overwrites what the company has, the second leaves it.
    nuvem.DefineDadosConta(CnpjNuvem, {{"emailSuporte", "suporte@qvx.test"},
                                       {"emailRespCliente", ""},
                                       {"usuarioUpload", "envio"},
                                       {"senhaUpload", "   "}});
    TEmpresaBO empresas(&banco.Conexao());
    {
        // Both columns need a value beforehand. With empty ones, copying the empty contact and
        // skipping the blank password could not be told from doing nothing.
        auto local = empresas.RetornaEmpresa(empresa);
        local->EmailRespCliente = "antigo@padaria.test";
        local->SenhaUpload = "guardada";
        empresas.GravaEmpresa(local.get());
    }

    const auto status = bo.SincronizarQVXCloud(empresa);
    ASSERT_NE(status, nullptr);
    // A sync that answers at its first attempt leaves no error text, unlike one that answers after
    // a failed attempt.
    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_DOUBLE_EQ(status->espacoUtilizado(), 12.5);
    ASSERT_NE(status->plano(), nullptr);
    EXPECT_EQ(status->plano()->tamanho(), 100);

    // Read again from the database, as the object saved above would not show what the sync wrote.
    const auto local = empresas.RetornaEmpresa(empresa);
    EXPECT_EQ(local->EmailSuporte, "suporte@qvx.test");
    EXPECT_EQ(local->EmailRespCliente, "") << "an empty contact from the cloud is copied too";
    EXPECT_EQ(local->UsuarioUpload, "envio");
    EXPECT_EQ(local->SenhaUpload, "guardada") << "a blank upload password is not copied";

    // The call went out under the company's own account.
    const auto consultas = nuvem.Requisicoes("/api/consultarStatus");
    ASSERT_EQ(consultas.size(), 1u);
    // Drops the 7 characters of the "Bearer " scheme, leaving the token for the fake cloud to
    // trace back to its account.
    const std::string token = consultas[0].Cabecalho("Authorization").substr(7);
    EXPECT_EQ(nuvem.UsuarioDoToken(token), UsuarioNuvem);
}

TEST_F(QVXCloudBOStatusTest, TheCloudUploadPasswordIsStoredEncryptedNeverInClear) {
    // The ç takes two bytes in UTF-8, so the round trip through the encryption and the column is
    // tried with more than plain ASCII.
    const std::string senha = "Envio-ç-2026";
    nuvem.DefineDadosConta(CnpjNuvem, {{"usuarioUpload", "envio"}, {"senhaUpload", senha}});
    ASSERT_NE(bo.SincronizarQVXCloud(empresa), nullptr);

    TSQLQuery qry(&banco.Conexao());
    // Reads the column directly, to judge the text as it lies in the table and not as a business
    // object returns it.
    qry.SetSQL("SELECT SENHAUPLOAD FROM EMPRESA WHERE ID = " + std::to_string(empresa));
    qry.Open();
    ASSERT_FALSE(qry.Eof());
    const std::string guardada = qry.FieldByName("SENHAUPLOAD").AsString();
    qry.Close();
    // Looks for the password anywhere in the column, so a clear text with something added around
    // it would fail too.
    EXPECT_EQ(guardada.find(senha), std::string::npos);
    EXPECT_EQ(TCriptografia::get().decriptaString(guardada), senha);

    // The same password sent again leaves the row as it is; a new one replaces it.
    const std::string primeira = guardada;
    // Compared with the stored text of the first pass and not with the decrypted password: a
    // rewrite that produced another cipher text for the same password would be seen.
    ASSERT_NE(bo.SincronizarQVXCloud(empresa), nullptr);
    TEmpresaBO empresas(&banco.Conexao());
    EXPECT_EQ(empresas.RetornaEmpresa(empresa)->SenhaUpload, primeira);
    nuvem.DefineDadosConta(CnpjNuvem, {{"senhaUpload", "outra"}});
    ASSERT_NE(bo.SincronizarQVXCloud(empresa), nullptr);
    EXPECT_EQ(TCriptografia::get().decriptaString(empresas.RetornaEmpresa(empresa)->SenhaUpload), "outra");
}

TEST_F(QVXCloudBOStatusTest, ASynchronisationThatAnswersAfterAFailureKeepsTheReason) {
    // A status the client gets no reply to (a 401 is no longer one: the
    // client renews its token and asks again).
    nuvem.InjetaFalha("/api/consultarStatus", Responde(404));
    // The first attempt gets no reply and the second answers, so the caller receives a status and
    // an error text together. A non-null result therefore does not mean that UltimoErro is empty.
    EXPECT_NE(bo.SincronizarQVXCloud(empresa), nullptr);
    EXPECT_EQ(bo.UltimoErro(), SemStatus);

    // The space check counts that pass as failed and runs another.
    nuvem.LimpaRequisicoes();
    nuvem.InjetaFalha("/api/consultarStatus", Responde(404));
    bool erro = false, vazio = false;
    // The first pass takes two requests, the 404 and the answer, and is still counted as failed
    // because of the text it leaves. The second pass answers at once: 2 + 1 = 3 requests, and erro
    // stays false.
    EXPECT_TRUE(bo.VerificaEspacoDisponivel(empresa, 1048576, erro, vazio));
    EXPECT_EQ(Pedidos("/api/consultarStatus"), 3u);
    EXPECT_FALSE(erro);
}

// Texts of the cloud that land in the company's columns fit them: cut to
// the column's length in characters, the characters WIN1252 lacks replaced,
// one Alerta naming the field and never the value. The availability check
// before a backup answers as usual.
TEST_F(QVXCloudBOStatusTest, CloudTextsFitTheCompanysColumns) {
    struct Caso {
        std::string Nome;
        const char* Campo;
        std::string Valor;
        std::string Guardado;
        // Set when the value had to be changed, by cutting or by replacing; exactly one line is
        // then expected, also when both happened.
        bool Alerta;
    };
    // Repeats a string and not a char, since "ç" and "✓" take more than one byte and std::string's
    // own fill constructor could not build them.
    const auto texto = [](size_t pQuantos, const std::string& pCaractere) {
        std::string t;
        for (size_t i = 0; i < pQuantos; ++i) t += pCaractere;
        return t;
    };
    std::vector<Caso> casos;
    for (const char* campo : {"emailSuporte", "emailRespCliente", "usuarioUpload"}) {
        const std::string c = campo;
        casos.push_back({c + ": 100 characters", campo, texto(100, "a"), texto(100, "a"), false});
        casos.push_back({c + ": 101 characters", campo, texto(101, "b"), texto(100, "b"), true});
        // 200 bytes in UTF-8 but 100 characters, so it must be kept whole; a limit counted in
        // bytes would cut it in half.
        casos.push_back({c + ": 100 characters of two bytes", campo, texto(100, "ç"), texto(100, "ç"), false});
        // WIN1252 has the euro sign but not the check mark, so only the latter turns into a
        // question mark. A rule that replaced everything beyond ASCII would fail here.
        casos.push_back({c + ": a character WIN1252 lacks", campo, "suporte✓@qvx.test€", "suporte?@qvx.test€", true});
        // 101 characters: the cut to 100 drops the second check mark and the first becomes one
        // question mark, giving 99 letters and "?".
        casos.push_back({c + ": both", campo, texto(99, "d") + "✓✓", texto(99, "d") + "?", true});
    }
    TEmpresaBO empresas(&banco.Conexao());
    // Loads the company anew on each call, so the comparison sees the row as the check left it.
    const auto local = [&](const std::string& pCampo) {
        const auto e = empresas.RetornaEmpresa(empresa);
        return pCampo == "emailSuporte" ? e->EmailSuporte : pCampo == "emailRespCliente" ? e->EmailRespCliente
                                                                                           : e->UsuarioUpload;
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        nuvem.DefineDadosConta(CnpjNuvem, {{caso.Campo, caso.Valor}});
        CapturaLog log;
        EXPECT_TRUE(bo.VerificaDispQVXCloud(empresa));
        EXPECT_EQ(local(caso.Campo), caso.Guardado);
        const auto linhas = log.Linhas("TQVXCloudBO");
        std::vector<std::string> alertas;
        for (const auto& linha : linhas) {
            // Applies to every line of every level and also to the values that fit, not only to
            // the Alerta.
            EXPECT_EQ(linha.Texto.find(caso.Valor), std::string::npos) << "never the value: " << linha.Texto;
            if (linha.Nivel == "ALERTA") alertas.push_back(linha.Texto);
        }
        // ASSERT and not EXPECT on the count, because the next check reads the first element.
        if (caso.Alerta) {
            ASSERT_EQ(alertas.size(), 1u);
            EXPECT_NE(alertas[0].find(std::string("O campo ") + caso.Campo + " enviado pelo QVX Cloud"),
                      std::string::npos)
                << alertas[0];
        } else {
            EXPECT_TRUE(alertas.empty());
        }
        // The same text again finds the row as it left it: nothing more to store, nothing more to say.
        CapturaLog outra;
        EXPECT_TRUE(bo.VerificaDispQVXCloud(empresa));
        for (const auto& linha : outra.Linhas("TQVXCloudBO")) EXPECT_NE(linha.Nivel, "ALERTA") << linha.Texto;
        // Puts a short value in the column, so that the next row for this field starts from a text
        // that differs from its own and the write really takes place.
        nuvem.DefineDadosConta(CnpjNuvem, {{caso.Campo, "x"}});
        EXPECT_TRUE(bo.VerificaDispQVXCloud(empresa));
    }

    // A password is never cut: one whose scrambled text does not fit is not
    // stored, and the Alerta does not show it.
    const std::string senha = texto(51, "s");
    nuvem.DefineDadosConta(CnpjNuvem, {{"senhaUpload", senha}});
    const std::string antes = empresas.RetornaEmpresa(empresa)->SenhaUpload;
    CapturaLog log;
    EXPECT_TRUE(bo.VerificaDispQVXCloud(empresa));
    EXPECT_EQ(empresas.RetornaEmpresa(empresa)->SenhaUpload, antes);
    EXPECT_NE(log.Texto().find("A senha de upload enviada pelo QVX Cloud é longa demais para ser guardada."),
              std::string::npos);
    EXPECT_EQ(log.Texto().find(senha), std::string::npos);
}

// The company's copy of the cloud's data is a side note: a row the
// database refuses fails neither the availability check nor the space
// check, and nothing blames the API for it.
TEST_F(QVXCloudBOStatusTest, ACompanyRowTheDatabaseRefusesFailsNeitherCheck) {
    // IS DISTINCT FROM treats NULL as an ordinary value, so the constraint refuses this one
    // address and lets all other rows through, the existing ones included.
    banco.Executa("ALTER TABLE EMPRESA ADD CONSTRAINT CK_EMPRESA_TESTE CHECK (EMAILSUPORTE IS DISTINCT FROM "
                  "'recusado@qvx.test')");
    nuvem.DefineDadosConta(CnpjNuvem, {{"emailSuporte", "recusado@qvx.test"}});
    CapturaLog log;
    EXPECT_TRUE(bo.VerificaDispQVXCloud(empresa));
    // Starts at true to prove that the check itself clears the flag.
    bool erro = true, vazio = false;
    EXPECT_TRUE(bo.VerificaEspacoDisponivel(empresa, 1048576, erro, vazio)) << bo.UltimoErro();
    EXPECT_FALSE(erro);
    EXPECT_EQ(bo.UltimoErro(), "");
    const std::string texto = log.Texto();
    EXPECT_NE(texto.find("Não foi possível gravar na empresa os dados recebidos do QVX Cloud: "), std::string::npos)
        << texto;
    // The text for a timed-out API call must not appear: the database refused the row, while the
    // cloud had answered.
    EXPECT_EQ(texto.find("Tempo de espera esgotado"), std::string::npos);
    // One request belongs to the availability check and one to the space check. Had the failed
    // write been taken for a failed query, further attempts would have raised the count.
    EXPECT_EQ(Pedidos("/api/consultarStatus"), 2u) << "one status each: the write is not retried as a failed query";
}

TEST_F(QVXCloudBOStatusTest, ASynchronisationWhoseFirstAttemptRaisesTriesOnlyOnce) {
    // A 500 makes the client raise, where a 404 counts as no reply. Only the latter is tried again
    // within a sync, although both leave the same text in UltimoErro.
    nuvem.InjetaFalha("/api/consultarStatus", Responde(500, R"({"error":"fora do ar"})"));
    EXPECT_EQ(bo.SincronizarQVXCloud(empresa), nullptr);
    EXPECT_EQ(bo.UltimoErro(), SemStatus);
    EXPECT_EQ(Pedidos("/api/consultarStatus"), 1u);
}

TEST_F(QVXCloudBOStatusTest, WithoutALocalCompanyThereIsNoSynchronisation) {
    // The company is looked up locally before the cloud is asked. The null result comes with
    // neither a request nor an error text, so a caller cannot learn the reason from UltimoErro.
    EXPECT_EQ(bo.SincronizarQVXCloud(9999), nullptr);
    EXPECT_EQ(bo.UltimoErro(), "");
    EXPECT_EQ(Pedidos("/api/consultarStatus"), 0u);
}

// A refused status tells the server's reasons when the cloud knows the
// company, and otherwise why the company check failed.
TEST_F(QVXCloudBOStatusTest, ARefusedStatusCarriesTheServersReasons) {
    struct Caso {
        const char* Nome;
        std::vector<std::string> Mensagens;
        bool EmpresaNaNuvem;
        // Answers the registration that follows a refused status when the cloud does not know the
        // company; a count of 0 lets the registration succeed.
        FalhaInjetada FalhaCadastro;
        std::string Erro;
        // 0 where the company is known, as the lookup alone settles it; otherwise 1, also when the
        // registration gets no reply, so it is not repeated.
        size_t Cadastros;
    };
    // Each reason is preceded by a carriage return, so two reasons give "\rConta
    // bloqueada.\rProcure o suporte." with one in front. If the registration fails, its own
    // failure replaces the reasons of the status.
    const std::vector<Caso> casos = {
        {"known company, two reasons", {"Conta bloqueada.", "Procure o suporte."}, true, Vezes(Responde(404), 0),
         "\rConta bloqueada.\rProcure o suporte.", 0},
        {"known company, no reason", {}, true, Vezes(Responde(404), 0),
         "Consulta de status não realizada. Motivo desconhecido.", 0},
        {"unknown company, registered now", {"Empresa não cadastrada."}, false, Vezes(Responde(404), 0),
         "\rEmpresa não cadastrada.", 1},
        {"unknown company, registration unanswered", {"Empresa não cadastrada."}, false, Responde(404),
         "Sem resposta do servidor ao tentar cadastrar a empresa.", 1},
        {"unknown company, registration refused without reason", {"Empresa não cadastrada."}, false,
         Recusa({}), "Cadastro de empresa não realizado. Motivo desconhecido.", 1},
    };
    // The companies made per row need an account the cloud accepts, or they would fail at the
    // login before reaching the status.
    nuvem.AdicionaConta("conta-geral", "senha-geral");
    int linha = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        nuvem.LimpaFalhas();
        nuvem.LimpaRequisicoes();
        // A company of its own per row: a registration makes it known.
        const std::string cnpj = caso.EmpresaNaNuvem ? CnpjNuvem : "9988877700016" + std::to_string(++linha);
        const int32_t id = caso.EmpresaNaNuvem ? empresa : dados.Empresa(cnpj, [](TEmpresa& e) {
            e.QVXCLOUD_Usuario = "conta-geral";
            e.QVXCLOUD_Senha = TCriptografia::get().encriptaString("senha-geral", 30);
        });
        nuvem.InjetaFalha("/api/consultarStatus", Recusa(caso.Mensagens));
        if (caso.FalhaCadastro.Vezes != 0) nuvem.InjetaFalha("/api/cadastrarEmpresa", caso.FalhaCadastro);

        EXPECT_EQ(bo.SincronizarQVXCloud(id), nullptr);
        EXPECT_EQ(bo.UltimoErro(), caso.Erro);
        // A refusal is a reply, unlike a 404, so asking again would not change it and the sync
        // stops there.
        EXPECT_EQ(Pedidos("/api/consultarStatus"), 1u) << "a reply ends the attempts";
        EXPECT_EQ(Pedidos("/api/cadastrarEmpresa"), caso.Cadastros);
    }
}

TEST_F(QVXCloudBOStatusTest, VerificaCadastraEmpresaRegistersWhomTheCloudDoesNotKnow) {
    // The fixture's company is known to the cloud already, so the answer is true without any
    // registration.
    EXPECT_TRUE(bo.VerificaCadastraEmpresa(empresa)) << "known by its CNPJ";
    EXPECT_EQ(Pedidos("/api/cadastrarEmpresa"), 0u);

    const std::string cnpj = "11222333000181";
    nuvem.AdicionaConta("conta-geral", "senha-geral");
    const int32_t nova = dados.Empresa(cnpj, [](TEmpresa& e) {
        e.Nome = "Padaria Filial";
        e.RazaoSocial = "Padaria Filial Ltda";
        e.CodigoQVX = 88;
        e.QVXCLOUD_Usuario = "conta-geral";
        e.QVXCLOUD_Senha = TCriptografia::get().encriptaString("senha-geral", 30);
    });
    EXPECT_TRUE(bo.VerificaCadastraEmpresa(nova));
    const auto cadastrada = nuvem.Empresa(cnpj);
    ASSERT_TRUE(cadastrada.has_value());
    // What the local company does not hold goes out as a filler, "*" or zeros, and CodigoQVX
    // travels as codigoClienteSac.
    const JsonFalso esperada = {{"ativo", true},        {"bairro", "*"},          {"cep", "00000000"},
                                {"cidade", "*"},        {"cnpj", cnpj},           {"codigoClienteSac", 88},
                                {"codigoIbge", "*"},    {"complemento", "*"},     {"csc", "*"},
                                {"endereco", "*"},      {"estado", "*"},          {"idToken", "*"},
                                {"nomeFantasia", "Padaria Filial"},               {"numero", "0"},
                                {"razaoSocial", "Padaria Filial Ltda"},           {"telefone", "0000000000"},
                                {"diretorio", "/dados-servidor/" + cnpj}};
    // The whole object is compared, so a field too many fails as well as a missing or changed one.
    EXPECT_EQ(*cadastrada, esperada);

    // A refusal with reasons raises them; the local company unknown: false.
    const int32_t outra = dados.Empresa("55666777000199", [](TEmpresa& e) {
        e.QVXCLOUD_Usuario = "conta-geral";
        e.QVXCLOUD_Senha = TCriptografia::get().encriptaString("senha-geral", 30);
    });
    // Here a refusal with reasons raises an Exception, whereas the sync in the table above reports
    // its failures through UltimoErro; callers have to be ready for both.
    nuvem.InjetaFalha("/api/cadastrarEmpresa", Recusa({"CNPJ inválido.", "Sem contrato."}));
    try {
        bo.VerificaCadastraEmpresa(outra);
        // Records the failure without throwing by default, so it does not end up in the catch
        // below as if the rule had raised.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Ao cadastrar a filial logada na API houve ocorreu a seguinte falha: \r\rCNPJ inválido.\rSem "
                     "contrato.");
    }
    EXPECT_FALSE(bo.VerificaCadastraEmpresa(9999));
}

// The space check, one row per edge: plan size and use at the cloud, the
// archive, the alert settings; the answer, EspacoDisponivel, the flags and
// whether the low-space notice went out.
TEST_F(QVXCloudBOStatusTest, AvailableSpaceAndTheLowSpaceNotice) {
    struct Caso {
        const char* Nome;
        // nullptr stands for an account without a plan. An id of 0 has the same effect, even when
        // a size is given.
        JsonFalso Plano;
        double Utilizado;
        // In bytes, while the plan, the use and EspacoDisponivel are in MB.
        int64_t Necessario;
        bool Alerta;
        int Percentual;
        bool Resposta;
        // Whole MB left before the archive is stored. It is 0 when the archive does not fit, even
        // if something is free: 6 MB into 5 free gives 0 and not 5.
        int64_t Espaco;
        // Tells a missing plan from a full one; both answer false, and only this flag separates
        // them.
        bool Vazio;
        bool Aviso;
    };
    const int64_t MB = 1048576;
    auto plano = [](double pTamanho, int pId = 3) { return JsonFalso{{"id", pId}, {"tamanho", pTamanho}}; };
    // The percentage is itself within the notice: 7 free of 100 at 7% sends it and 8 does not. The
    // fit is judged before rounding, so 1024 bytes go into the 0.5 MB left by 99.5, though the
    // count shows 0. With 120 used of 100 not even 0 bytes are accepted, and a size beyond int64_t
    // is held at its maximum.
    const std::vector<Caso> casos = {
        {"4 MB into 5 free of 100: notice at 10%", plano(100), 95, 4 * MB, true, 10, true, 5, false, true},
        {"6 MB into 5 free: no room, no notice", plano(100), 95, 6 * MB, true, 10, false, 0, false, false},
        {"alert off", plano(100), 95, 4 * MB, false, 10, true, 5, false, false},
        {"half free: above the percentage", plano(100), 50, 4 * MB, true, 10, true, 50, false, false},
        {"7 free at 7%: the share is a whole 7", plano(100), 93, 4 * MB, true, 7, true, 7, false, true},
        {"8 free at 7%", plano(100), 92, 4 * MB, true, 7, true, 8, false, false},
        {"exactly the room left", plano(100), 96, 4 * MB, false, 10, true, 4, false, false},
        {"a fraction of a MB free is 0 whole MB", plano(100), 99.5, 1024, false, 10, true, 0, false, false},
        {"more used than the plan", plano(100), 120, 0, false, 10, false, 0, false, false},
        {"a plan beyond any count of MB: the largest count", plano(1e300), 0, MB, false, 10, true,
         std::numeric_limits<int64_t>::max(), false, false},
        {"plan id 0", plano(100, 0), 0, MB, true, 10, false, 0, true, false},
        {"no plan", nullptr, 0, MB, true, 10, false, 0, true, false},
    };
    const auto smtp = LigaAvisos();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Define("ALERTAESPACO", caso.Alerta ? "1" : "0");
        Define("PERCENTUALESPACO", std::to_string(caso.Percentual));
        nuvem.DefinePlano(CnpjNuvem, caso.Plano);
        nuvem.DefineEspacoAdicional(CnpjNuvem, caso.Utilizado);
        // The mail server keeps the messages of all rows, so each row is judged by what was added
        // to this count.
        const size_t avisosAntes = smtp->Mensagens().size();

        // A new object per row, so that the space and error text left by one row cannot pass for
        // the result of the next.
        TQVXCloudBO regras(&banco.Conexao());
        bool erro = true, vazio = false;
        EXPECT_EQ(regras.VerificaEspacoDisponivel(empresa, caso.Necessario, erro, vazio), caso.Resposta);
        EXPECT_EQ(regras.EspacoDisponivel(), caso.Espaco);
        EXPECT_FALSE(erro) << "set false by the check";
        EXPECT_EQ(vazio, caso.Vazio);
        const auto corpos = CorposRecebidos(*smtp);
        // ASSERT, since back() below needs at least one message to have arrived.
        ASSERT_EQ(corpos.size() - avisosAntes, caso.Aviso ? 1u : 0u);
        if (caso.Aviso) {
            EXPECT_NE(corpos.back().find("O espaço disponível no QVX Cloud está menor que " +
                                         std::to_string(caso.Percentual) +
                                         "%. Backups antigos poderão ser excluidos afim de liberar espaço para novos "
                                         "backups."),
                      std::string::npos)
                << corpos.back();
        }
    }
}

TEST_F(QVXCloudBOStatusTest, SpaceWithAStatusThatNeverAnswers) {
    // The count of -1 keeps the failure in place through all passes.
    nuvem.InjetaFalha("/api/consultarStatus", Vezes(Responde(404), -1));
    bool erro = false, vazio = false;
    EXPECT_FALSE(bo.VerificaEspacoDisponivel(empresa, 1024, erro, vazio));
    EXPECT_TRUE(erro);
    EXPECT_FALSE(vazio);
    EXPECT_EQ(bo.UltimoErro(), SemStatus);
    // The space check runs one sync more than the availability check, which gives up after 4 syncs
    // and 20 requests.
    EXPECT_EQ(Pedidos("/api/consultarStatus"), 25u) << "5 passes of 5 attempts";
}

}  // namespace
}  // namespace tv::teste
