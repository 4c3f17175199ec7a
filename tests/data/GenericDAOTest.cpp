// The generic data access and the entity DAOs built from one column
// description each, against a service database made by the schema updater.
#include "data/dao/GenericDAO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "data/bo/EmpresaBO.h"
#include "data/bo/UsuarioBO.h"
#include "data/dao/AgendamentoDAO.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/FeriadoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "platform/ClientDataSet.h"
#include "platform/Excecao.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/DadosServico.h"

namespace tv {
namespace {

using teste::BancoServico;

// Gives every column's property a value of its kind that differs with
// pSemente (ID is left to the database): short texts with a character
// outside ASCII, whole hours, valid enumeration ordinals.
void PreencheColunas(TObjetoPublicado& pObjeto, const TColunas& pColunas, int pSemente) {
    // The position counts the ID column too, because the increment comes before the skip. An
    // integer column in second place therefore gets 102 with seed 1 and 202 with seed 2.
    int i = 0;
    for (const TColuna& coluna : pColunas) {
        ++i;
        if (coluna.Nome == "ID") continue;
        // A column description with an empty Propriedade means that the property bears the
        // column's own name.
        const TPropriedade* p =
            pObjeto.Propriedades().Procura(coluna.Propriedade.empty() ? coluna.Nome : coluna.Propriedade);
        // A fatal assertion leaves only this helper. The caller goes on with the remaining columns
        // unfilled, but the test is already marked as failed.
        ASSERT_NE(p, nullptr) << coluna.Nome;
        TValor valor;
        switch (p->Tipo) {
            // The parity flips between two consecutive seeds, so an update from seed 1 to seed 2
            // changes each boolean.
            case TTipoPropriedade::Booleano: valor = (pSemente + i) % 2 == 0; break;
            case TTipoPropriedade::Inteiro: valor = int64_t{100 * pSemente + i}; break;
            // Ordinals stay within 0 to 2. Consecutive seeds give different ones: in third place,
            // seed 1 gives 1 and seed 2 gives 2.
            case TTipoPropriedade::Enumeracao: valor = int64_t{(pSemente + i) % 3}; break;
            // A half is exact in binary, so the value can be compared with == after its trip
            // through the database.
            case TTipoPropriedade::Real: valor = pSemente + i + 0.5; break;
            case TTipoPropriedade::Texto:
                // In second place with seed 1 this is "çC1". The letter tells columns apart, so
                // two swapped columns show up, and the trailing number tells the seeds apart.
                valor = std::string("ç") + static_cast<char>('A' + i) + std::to_string(pSemente);
                break;
            case TTipoPropriedade::DataHora:
                // A column of form Data gets a whole day, since a time of day would be missing
                // when the value is read back. Others also get an hour: in sixth place with seed 1
                // the value is 45007.25, which is 06:00.
                valor = TValorDataHora{45000.0 + pSemente + i +
                                       (coluna.Forma == TFormaColuna::Data ? 0 : (i % 24) / 24.0)};
                break;
            case TTipoPropriedade::Objeto: break;
        }
        // A property that refuses the value stops the filling here, instead of surfacing later as
        // a puzzling difference.
        ASSERT_TRUE(p->Escreve(pObjeto, valor)) << coluna.Nome;
    }
}

// Columns whose properties differ between two objects.
std::vector<std::string> Diferencas(const TObjetoPublicado& a, const TObjetoPublicado& b, const TColunas& pColunas) {
    std::vector<std::string> nomes;
    for (const TColuna& coluna : pColunas) {
        // The property is used without a null check, so PreencheColunas, which asserts that each
        // one exists, has to run first. The property found through a also reads b, so both must be
        // objects of one class.
        const TPropriedade* p = a.Propriedades().Procura(coluna.Propriedade.empty() ? coluna.Nome : coluna.Propriedade);
        const TValor va = p->Le(a), vb = p->Le(b);
        // Dates are doubles counting days, and hours such as 1/24 are not exact in binary, so they
        // are compared as whole milliseconds. The kind is taken from a alone; std::get throws if b
        // holds another kind.
        const bool iguais = std::holds_alternative<TValorDataHora>(va)
                                ? DateTimeToMilliseconds(std::get<TValorDataHora>(va).Valor) ==
                                      DateTimeToMilliseconds(std::get<TValorDataHora>(vb).Valor)
                                : va == vb;
        if (!iguais) nomes.push_back(coluna.Nome);
    }
    return nomes;
}

// The object's ID; 0 for an entity without one.
int32_t IdDe(const TObjetoPublicado& pObjeto) {
    // Integer properties travel as int64_t inside TValor, hence the narrowing back to the 32 bits
    // of an ID.
    const TPropriedade* id = pObjeto.Propriedades().Procura("ID");
    return id ? static_cast<int32_t>(std::get<int64_t>(id->Le(pObjeto))) : 0;
}

void DefineId(TObjetoPublicado& pObjeto, int32_t pId) {
    // Does nothing for an entity without an ID, so IdaEVolta can call it for each kind of entity.
    if (const TPropriedade* id = pObjeto.Propriedades().Procura("ID")) id->Escreve(pObjeto, int64_t{pId});
}

// Insert, read, update, delete through one DAO. pChave finds the row of an
// object (by ID, or by a column of its own for tables whose insert does not
// return the ID).
template <class DAO, class T>
void IdaEVolta(TSQLConnection& pConexao, const std::function<TCondicao(const T&)>& pChave) {
    // The steps depend on each other: the insert creates the row that the update changes and the
    // delete removes. pChave is called again on whichever object matches the row's current
    // content.
    DAO dao(&pConexao);
    EXPECT_EQ(dao.RetornaLista(" 1 = 0"), nullptr) << "nenhuma linha: nulo, não lista vazia";
    EXPECT_EQ(dao.RetornaListaObjetos(" 1 = 0"), nullptr);
    EXPECT_EQ(dao.Retorna(" 1 = 0"), nullptr);

    T objeto;
    PreencheColunas(objeto, dao.Colunas(), 1);
    // The empty second argument asks for no returned column. An ID can still arrive in objeto when
    // the DAO's own insert text has a RETURNING clause.
    ASSERT_TRUE(dao.Insere(objeto, ""));
    // When pChave goes by ID, this finds the row only if the insert wrote the new ID into objeto.
    // An ID still at 0 ends the test at the assertion below.
    auto lido = dao.Retorna(pChave(objeto));
    ASSERT_NE(lido, nullptr);
    // The DAO's insert text decides which behaviour to expect, so the same template serves both
    // kinds of table.
    if (dao.RetornaQryInsert().find("RETURNING ID") != std::string::npos) {
        EXPECT_GT(IdDe(objeto), 0);
    } else {
        // The generic insert reads nothing back: the table's trigger gave
        // the row an ID the object does not know.
        EXPECT_EQ(IdDe(objeto), 0);
        // Diferencas compares ID as well when the column list has it, so the object takes over the
        // row's ID before the comparison.
        DefineId(objeto, IdDe(*lido));
    }
    EXPECT_EQ(Diferencas(objeto, *lido, dao.Colunas()), std::vector<std::string>{});

    T alterado;
    // Seed 2 gives each filled column a value other than seed 1 did, so a column left out of the
    // update shows up as a difference.
    PreencheColunas(alterado, dao.Colunas(), 2);
    // The update text assigns ID too. Without this line the row would be renumbered to the new
    // object's ID, and a search by the old one would miss it.
    DefineId(alterado, IdDe(*lido));
    // The row still has its old content here, so the condition comes from lido. Afterwards it must
    // come from alterado, because the update may change the key column itself, as with a holiday's
    // name.
    ASSERT_TRUE(dao.Atualiza(alterado, pChave(*lido)));
    auto relido = dao.Retorna(pChave(alterado));
    ASSERT_NE(relido, nullptr);
    // The update sets ID too (to the value it had).
    EXPECT_EQ(Diferencas(alterado, *relido, dao.Colunas()), std::vector<std::string>{});

    // The table may hold rows the schema updater put there, so the size before the delete is the
    // reference rather than a fixed number.
    auto lista = dao.RetornaLista(TCondicao());
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(dao.Deleta(pChave(alterado)));
    EXPECT_EQ(dao.Retorna(pChave(alterado)), nullptr);
    auto depois = dao.RetornaLista(TCondicao());
    // Deleting the last row makes RetornaLista answer null, which counts as 0 here.
    EXPECT_EQ(depois ? depois->size() : 0, lista->size() - 1);
}

template <class T>
TCondicao PorID(const T& pObjeto) {
    // The object must already carry its row's ID. The number is written straight into the text,
    // which is possible because an integer brings no quotes along.
    return " ID = " + std::to_string(pObjeto.ID);
}

TEST(GenericDAOTest, RoundTripOfEachEntity) {
    BancoServico banco;
    TSQLConnection& c = banco.Conexao();
    // The cases share one database and run in this order. Tables whose insert returns the ID are
    // searched with PorID; the last three need a column of their own.
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"BACKUPS", [&] { IdaEVolta<TPlanoBackupDAO, TPlanoBackup>(c, PorID<TPlanoBackup>); }},
        {"DESTINOS", [&] { IdaEVolta<TDestinoDAO, TDestino>(c, PorID<TDestino>); }},
        {"AGENDAMENTOS", [&] { IdaEVolta<TAgendamentoDAO, TAgendamento>(c, PorID<TAgendamento>); }},
        {"BACKUPS_EXECUCAO", [&] { IdaEVolta<TExecucaoBackupDAO, TExecucaoBackup>(c, PorID<TExecucaoBackup>); }},
        {"RESTORES_EXECUCAO", [&] { IdaEVolta<TExecucaoRestoreDAO, TExecucaoRestore>(c, PorID<TExecucaoRestore>); }},
        {"EMPRESA", [&] { IdaEVolta<TEmpresaDAO, TEmpresa>(c, PorID<TEmpresa>); }},
        {"USUARIOS", [&] { IdaEVolta<TUsuarioDAO, TUsuario>(c, PorID<TUsuario>); }},
        {"EMAILS_NOTIFICACAO",
         [&] { IdaEVolta<TEmailNotificacaoDAO, TEmailNotificacao>(c, PorID<TEmailNotificacao>); }},
        {"FERIADOS",
         [&] {
             // The parameter is called PNOME because the update already uses :NOME for the
             // column's new value, and a condition that reuses that name raises an exception.
             IdaEVolta<TFeriadoDAO, TFeriado>(
                 c, [](const TFeriado& f) { return TCondicao(" NOME = :PNOME").Parametro("PNOME", f.Nome); });
         }},
        {"ATIVIDADES",
         [&] {
             // Id_Backup serves as the key because the seed sets it, so its value is known before
             // anything is read back.
             IdaEVolta<TAtividadeDAO, TAtividadeModel>(
                 c, [](const TAtividadeModel& a) { return " ID_BACKUP = " + std::to_string(a.Id_Backup); });
         }},
        {"CONFIGURACOES",
         [&] {
             // The column NOMECONFIG is published as the property Nome, so the condition names the
             // column and takes its value from the property.
             IdaEVolta<TConfiguracoesDAO, TConfiguracoes>(c, [](const TConfiguracoes& a) {
                 return TCondicao(" NOMECONFIG = :PNOME").Parametro("PNOME", a.Nome);
             });
         }},
    };
    for (const auto& [tabela, caso] : casos) {
        // Names the table in failure messages. A fatal assertion leaves only IdaEVolta, so the
        // tables after it are still tried.
        SCOPED_TRACE(tabela);
        caso();
    }
}

TEST(GenericDAOTest, InsertAndUpdateTextsComeFromTheDescription) {
    BancoServico banco;
    TAgendamentoDAO agendamentos(&banco.Conexao());
    // Columns follow the order of the description, and each parameter is named after its column.
    // The RETURNING clause is what brings the new ID back into the object.
    EXPECT_EQ(agendamentos.RetornaQryInsert(),
              "INSERT INTO AGENDAMENTOS (ID, ID_BACKUP, TIPO, MES, DIA, HORARIO) VALUES (:ID, :ID_BACKUP, :TIPO, :MES, "
              ":DIA, :HORARIO)\nRETURNING ID");
    // The update text ends without a WHERE; which rows it touches depends on the condition given
    // to Atualiza.
    EXPECT_EQ(agendamentos.RetornaQryUpdate(),
              "UPDATE AGENDAMENTOS SET ID = :ID, ID_BACKUP = :ID_BACKUP, TIPO = :TIPO, MES = :MES, DIA = :DIA, "
              "HORARIO = :HORARIO");
    TConfiguracoesDAO configuracoes(&banco.Conexao());
    // This description has no ID column, so the insert text carries no RETURNING clause either.
    EXPECT_EQ(configuracoes.RetornaQryInsert(), "INSERT INTO CONFIGURACOES (NOMECONFIG, VALOR) VALUES (:NOMECONFIG, :VALOR)");
}

// A DAO whose constructor forgot its table name.
class TDAOSemTabela : public TDAOEntidade<TFeriado> {
public:
    // The empty table name is accepted at construction and raises only when an operation needs it.
    // Failures are expected in the log under this class's name.
    explicit TDAOSemTabela(TSQLConnection* pConexao) : TDAOEntidade(pConexao, "", {{"NOME"}}, false) {}
};

TEST(GenericDAOTest, FailuresLogThePrefixAndRaiseThePhraseWithTheTable) {
    BancoServico banco;
    // The DAO keeps its table name while the table is gone, so its statements fail in the database
    // and not in a check made beforehand.
    banco.Executa("DROP TABLE FERIADOS");
    TFeriadoDAO feriados(&banco.Conexao());
    TDAOSemTabela semTabela(&banco.Conexao());
    TFeriado feriado("Natal", EncodeDate(2024, 12, 25));
    // CarregaLista returns quietly for a null dataset, so a real one is needed to reach the
    // complaint about the table name.
    TClientDataSet tabela;

    // Log line and exception share one cause but open differently: the log has prefixo followed by
    // the cause, the exception has frase followed by the same cause.
    struct Caso {
        const char* nome;
        std::function<void()> operacao;
        std::string prefixo;
        std::string frase;  // up to ". "
    };
    const std::string semEntidade = "Entidade não definida.";
    // RetornaListaObjetos reports under the prefix and phrase of RetornaLista. Both overloads of
    // Atualiza, with an object and with text, must report alike.
    const std::vector<Caso> casos = {
        {"Retorna", [&] { feriados.Retorna(" ID = 1"); }, "Retorna:",
         "Não foi possível retornar o registro da tabela FERIADOS. "},
        {"RetornaLista", [&] { feriados.RetornaLista(TCondicao()); }, "RetornaLista:",
         "Não foi possível retornar os registros da tabela FERIADOS. "},
        {"RetornaListaObjetos", [&] { feriados.RetornaListaObjetos(TCondicao()); }, "RetornaLista:",
         "Não foi possível retornar os registros da tabela FERIADOS. "},
        {"Insere", [&] { feriados.Insere(feriado, ""); }, "Insere:",
         "Não foi possível inserir o registro da tabela FERIADOS. "},
        {"Atualiza objeto", [&] { feriados.Atualiza(feriado, " ID = 1"); }, "Atualiza:",
         "Não foi possível atualizar o registro na tabela FERIADOS. "},
        {"Atualiza texto", [&] { feriados.Atualiza("NOME = 'X'", " ID = 1"); }, "Atualiza:",
         "Não foi possível atualizar o registro na tabela FERIADOS. "},
        {"Deleta", [&] { feriados.Deleta(" ID = 1"); }, "Deleta:",
         "Não foi possível excluir o registro da tabela FERIADOS. "},
        {"RetornaValor", [&] { feriados.RetornaValor("COUNT(*) AS N", TCondicao()); }, "RetornaValor:",
         "Não foi possível retornar o valor do registro da tabela FERIADOS. "},
        {"AtualizaOuInsere", [&] { feriados.AtualizaOuInsere(feriado); }, "Atualiza ou insere:",
         "Não foi possível atualizar ou inserir o registro da tabela FERIADOS. "},
        {"Retorna sem tabela", [&] { semTabela.Retorna(TCondicao()); }, "Retorna:",
         "Não foi possível retornar o registro da tabela . "},
        {"Deleta sem tabela", [&] { semTabela.Deleta(" ID = 1"); }, "Deleta:",
         "Não foi possível excluir o registro da tabela . "},
        {"ListaCampos sem tabela", [&] { semTabela.ListaCampos(); }, "ListaCampos:",
         "Não foi possível retornar o campos da tabela . "},
        {"CarregaLista sem tabela", [&] { semTabela.CarregaLista(TCondicao(), &tabela); }, "CarregaLista:",
         "Não foi possível retornar os registros da tabela . "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh capture for each case keeps the lines of earlier cases out of the exact
        // comparison at the end of the loop.
        teste::CapturaLog log;
        std::string mensagem;
        try {
            c.operacao();
            ADD_FAILURE() << "não levantou";
        } catch (const Exception& e) {
            mensagem = e.what();
        }
        // This has to be fatal: substr on the next line throws when the message is shorter than
        // the phrase, for instance when nothing was raised and the message is empty.
        ASSERT_EQ(mensagem.substr(0, c.frase.size()), c.frase);
        const std::string causa = mensagem.substr(c.frase.size());
        // The database words its own errors, so for those cases only the presence of a cause is
        // checked.
        EXPECT_FALSE(causa.empty());
        // The case's name selects the expectations, so a new case for the DAO without a table must
        // contain "sem tabela". Inside the loop this flag hides the DAO variable of the same name.
        const bool semTabela = std::string(c.nome).find("sem tabela") != std::string::npos;
        if (semTabela) {
            EXPECT_EQ(causa, semEntidade);
        }
        // For this DAO the operation ends in the abstract method error and not in a database error
        // about the dropped table.
        if (std::string(c.nome) == "AtualizaOuInsere") {
            EXPECT_EQ(causa, "Abstract Error");
        }
        const std::string classe = semTabela ? "TDAOSemTabela" : "TFeriadoDAO";
        // Comparing the whole vector also proves that one failure is logged exactly once, at level
        // ERRO and under the class of the DAO in use.
        EXPECT_EQ(log.Linhas(classe), (std::vector<teste::LinhaLog>{{"ERRO", classe, c.prefixo + causa}}));
    }
    // A null dataset: nothing at all, even without a table name.
    teste::CapturaLog log;
    EXPECT_NO_THROW(semTabela.CarregaLista(TCondicao(), nullptr));
    EXPECT_NO_THROW(semTabela.CarregaLista(nullptr, "", "", TCondicao()));
    EXPECT_EQ(log.Linhas("TDAOSemTabela"), std::vector<teste::LinhaLog>{});
}

TEST(GenericDAOTest, AllRowsOnlyByExplicitChoice) {
    BancoServico banco;
    banco.Executa("DELETE FROM FERIADOS");  // the national holidays of a new database
    for (const char* nome : {"A", "B", "C"})
        banco.Executa(std::string("INSERT INTO FERIADOS (NOME, DATA) VALUES ('") + nome + "', '2024-01-01')");
    // Counts with a plain SELECT, so the check does not rest on the DAO being tested. The result
    // is text, hence the comparisons with "3" and "0".
    const auto contagem = [&] { return teste::Valor(banco.Conexao(), "SELECT COUNT(*) FROM FERIADOS"); };
    TFeriadoDAO dao(&banco.Conexao());
    // No row is called Z yet, so any Z found later shows that an update went through.
    TFeriado feriado("Z", EncodeDate(2024, 1, 2));

    // An empty condition is valid for reading, where it means the whole table, but Deleta and
    // Atualiza refuse it, whether it comes as a default TCondicao or as empty text.
    EXPECT_THROW(dao.Deleta(TCondicao()), Exception);
    EXPECT_THROW(dao.Deleta(""), Exception);
    EXPECT_THROW(dao.Atualiza(feriado, TCondicao()), Exception);
    EXPECT_THROW(dao.Atualiza("NOME = 'Z'", TCondicao()), Exception);
    EXPECT_EQ(contagem(), "3");
    // The count alone would not reveal an update that ran before the exception was raised.
    EXPECT_EQ(teste::Valor(banco.Conexao(), "SELECT COUNT(*) FROM FERIADOS WHERE NOME = 'Z'"), "0");

    // A value that comes from outside is bound, never pasted into the text.
    const std::string nome = "A' OR '1' = '1";
    // Pasted between quotes, this value would read NOME = 'A' OR '1' = '1' and hold for each row.
    // Bound, it is just a name that no holiday has. Deleta still returns true, so its result does
    // not tell whether a row was removed.
    EXPECT_TRUE(dao.Deleta(TCondicao(" NOME = :PNOME").Parametro("PNOME", nome)));
    EXPECT_EQ(contagem(), "3");
    // A condition value may not take the place of a column's parameter.
    EXPECT_THROW(dao.Atualiza(feriado, TCondicao(" NOME = :NOME").Parametro("NOME", "A")), Exception);

    // TodasLinhas is the explicit way to address the whole table; the calls refused above go
    // through with it.
    EXPECT_TRUE(dao.Atualiza("NOME = 'Z'", TCondicao::TodasLinhas()));
    EXPECT_EQ(teste::Valor(banco.Conexao(), "SELECT COUNT(*) FROM FERIADOS WHERE NOME = 'Z'"), "3");
    EXPECT_TRUE(dao.Deleta(TCondicao::TodasLinhas()));
    EXPECT_EQ(contagem(), "0");
}

// A DAO of a table whose name is longer than any table name can be.
class TDAOTabelaLonga : public TDAOEntidade<TFeriado> {
public:
    // No such table exists. ListaCampos is expected to answer with an empty list here, unlike the
    // empty table name, which raises.
    explicit TDAOTabelaLonga(TSQLConnection* pConexao)
        : TDAOEntidade(pConexao, std::string(40, 'T'), {{"NOME"}}, false) {}
};

// A value longer than the column it is compared with (a CNPJ pasted with a
// blank, a user name typed too long) is simply not there: look-ups answer
// "not found", and comparisons keep their meaning ("<>" holds for every row).
TEST(GenericDAOTest, SearchForAValueLongerThanTheColumnFindsNothing) {
    BancoServico banco;
    teste::DadosServico(banco.Conexao()).Empresa("12.345.678/0001-90");  // the whole 18 characters of the column
    // The result is dereferenced at once, so the test relies on a new database having the user
    // ADMIN.
    const int32_t admin = TUsuarioBO(&banco.Conexao()).RetornaUsuario(std::string("ADMIN"))->ID;
    TEmpresaBO empresas(&banco.Conexao());
    TUsuarioBO usuarios(&banco.Conexao());
    TConfiguracoesDAO configuracoes(&banco.Conexao());
    TPlanoBackupDAO planos(&banco.Conexao());
    TDAOTabelaLonga tabelaLonga(&banco.Conexao());
    const std::string permissaoLog = RetornaCodigoPermissao(TPermissoesUsuario::puLOG);
    // Grants the permission up front, so the search with the real code answers 1 and the 0 for the
    // overlong code can be told apart from a missing grant.
    TUsuarioDAO(&banco.Conexao()).GravaPermissao(admin, permissaoLog, 1);

    // Each case pairs a search that fits the column with an overlong one. The first shows that the
    // query works at all, so a "not found" from the second means something.
    struct Caso {
        const char* nome;
        std::function<std::string()> busca;
        std::string achado;  // with a value the column holds
        std::function<std::string()> buscaLonga;
        std::string naoAchado;
    };
    const auto sim = [](bool b) { return std::string(b ? "sim" : "não"); };
    // Order matters: the setting is read as 587 before the next case changes it to 25. An update
    // with an overlong key still answers "sim", since matching no row is not a failure. No plan is
    // registered, so the two searches by origin only show that 505 characters raise nothing.
    const std::vector<Caso> casos = {
        {"empresa por CNPJ", [&] { return sim(empresas.EmpresaExiste("12.345.678/0001-90")); }, "sim",
         [&] { return sim(empresas.EmpresaExiste("12.345.678/0001-901")); }, "não"},
        {"usuário por nome", [&] { return sim(usuarios.UsuarioExiste("ADMIN")); }, "sim",
         [&] { return sim(usuarios.UsuarioExiste("ADMIN" + std::string(96, 'X'))); }, "não"},
        {"configuração por chave", [&] { return configuracoes.RetornaCampoValor("EMAIL_PORTA"); }, "587",
         [&] { return configuracoes.RetornaCampoValor("EMAIL_PORTA" + std::string(90, '_')); }, ""},
        {"atualização por chave", [&] { return sim(configuracoes.AtualizaCampoValor("EMAIL_PORTA", "25")); }, "sim",
         [&] { return sim(configuracoes.AtualizaCampoValor("EMAIL_PORTA" + std::string(90, '_'), "1")); }, "sim"},
        {"permissão por função", [&] { return std::to_string(usuarios.RetornaPermissao(permissaoLog, admin)); }, "1",
         [&] { return std::to_string(usuarios.RetornaPermissao(permissaoLog + std::string(100, 'X'), admin)); }, "0"},
        {"origem já cadastrada", [&] { return sim(planos.OrigemJaCadastrada("/erp/a.fdb", 0)); }, "não",
         [&] { return sim(planos.OrigemJaCadastrada("/erp/" + std::string(500, 'a'), 0)); }, "não"},
        {"diferente de um valor longo vale para todas as linhas",
         [&] { return std::to_string(empresas.RetornaLista()->size()); }, "1",
         [&] {
             // The value has 19 characters, one more than the column holds, so the single company
             // differs from it and must be listed. A null list becomes "nulo", which makes a
             // wrongly empty answer readable in the failure message.
             auto lista = TEmpresaDAO(&banco.Conexao())
                              .RetornaLista(TCondicao(" CNPJ <> :PCNPJ").Parametro("PCNPJ", std::string(19, '1')));
             return lista ? std::to_string(lista->size()) : std::string("nulo");
         },
         "1"},
        {"colunas de uma tabela", [&] { return std::to_string(configuracoes.ListaCampos().size()); }, "2",
         [&] { return std::to_string(tabelaLonga.ListaCampos().size()); }, "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.busca(), c.achado);
        // An exception from the overlong search becomes a failure of this case only, and the loop
        // goes on to the remaining ones.
        try {
            EXPECT_EQ(c.buscaLonga(), c.naoAchado);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The 25 comes from the update with the short key. The overlong key tried to write "1", which
    // would appear here if the key had been cut to fit.
    EXPECT_EQ(configuracoes.RetornaCampoValor("EMAIL_PORTA"), "25") << "the long key changed nothing";
}

TEST(GenericDAOTest, SingleValueFieldListAndInsertReturn) {
    BancoServico banco;
    banco.Executa("DELETE FROM FERIADOS");
    banco.Executa("INSERT INTO FERIADOS (NOME, DATA) VALUES ('Natal', '2024-12-25')");
    banco.Executa("INSERT INTO FERIADOS (NOME, DATA) VALUES ('Ano Novo', '2025-01-01')");
    TFeriadoDAO dao(&banco.Conexao());

    // The argument may be an expression with an alias, in either letter case, or a bare column
    // name as further down.
    EXPECT_EQ(dao.RetornaValor("COUNT(*) as Quantos", TCondicao()).AsInteger(), 2);
    EXPECT_EQ(dao.RetornaValor("MAX(DATA) AS ULTIMO", TCondicao()).AsDate(), EncodeDate(2025, 1, 1));
    EXPECT_EQ(dao.RetornaValor("NOME", TCondicao(" DATA = :D").Parametro("D", TValorDataHora{EncodeDate(2024, 12, 25)}))
                  .AsString(),
              "Natal");
    // With no matching row RetornaValor still gives a usable result that reads as empty text or 0,
    // whereas Retorna answers null.
    const TResult& nada = dao.RetornaValor("NOME", " 1 = 0");
    EXPECT_EQ(nada.AsString(), "");
    EXPECT_EQ(nada.AsInteger(), 0);

    EXPECT_EQ(dao.ListaCampos(), (std::vector<std::string>{"ID", "NOME", "DATA"}));

    // The generic insert writes a returned column back into the object only
    // when asked for one.
    TFeriado semRetorno("Carnaval", EncodeDate(2025, 3, 4));
    // 77 is only a marker: an insert that wrote the new ID back would overwrite it.
    semRetorno.ID = 77;
    ASSERT_TRUE(dao.Insere(semRetorno, ""));
    EXPECT_EQ(semRetorno.ID, 77);
    TFeriado comRetorno("Tiradentes", EncodeDate(2025, 4, 21));
    // The returned column need not be the ID. The name comes back as it was sent, so the object
    // stays the same.
    ASSERT_TRUE(dao.Insere(comRetorno, "NOME"));
    EXPECT_EQ(comRetorno.Nome, "Tiradentes");
    // This inserts a second row with the same name, which is why the query below takes the highest
    // ID to find the newest one.
    ASSERT_TRUE(dao.Insere(comRetorno, "ID"));
    EXPECT_EQ(std::to_string(comRetorno.ID),
              teste::Valor(banco.Conexao(), "SELECT MAX(ID) FROM FERIADOS WHERE NOME = 'Tiradentes'"));
}

TEST(GenericDAOTest, PasswordsReachNeitherTheLogNorTheMessages) {
    BancoServico banco;
    const std::string segredo = "Segredo-Que-Nao-Pode-Vazar-";
    // The marker comes first, so a message that quoted the value and cut off its tail would still
    // be caught by the searches at the end.
    const auto longo = [&](size_t pTamanho) { return segredo + std::string(pTamanho, 'k'); };
    TPlanoBackup plano;
    plano.UniqueID = plano.Descricao = plano.Origem = "p";
    TExecucaoBackup execucao;
    TEmpresa empresa;
    empresa.Nome = empresa.CNPJ = "e";
    TPlanoBackupDAO planos(&banco.Conexao());
    TExecucaoBackupDAO execucoes(&banco.Conexao());
    TEmpresaDAO empresas(&banco.Conexao());
    // The rows are inserted while their values still fit, so the updates below have rows to
    // address. This also happens before the log capture starts, which leaves only the failures in
    // it.
    planos.Insere(plano, "");
    execucoes.Insere(execucao, "");
    empresas.Insere(empresa, "");

    teste::CapturaLog log;
    std::string mensagens;
    // Gathers the messages in one string for a single search at the end. An operation that does
    // not raise counts as a failure, because the search would then prove nothing about it.
    const auto falha = [&](const std::function<void()>& pOperacao) {
        try {
            pOperacao();
            ADD_FAILURE() << "não levantou";
        } catch (const std::exception& e) {
            mensagens += e.what();
        }
    };
    // Values the columns cannot hold: the statements fail with the password bound.
    plano.SenhaBD = longo(100);
    falha([&] { planos.Atualiza(plano, " ID = " + std::to_string(plano.ID)); });
    falha([&] { planos.Insere(plano, ""); });
    // Cleared so that the next failure can come only from the other password column.
    plano.SenhaBD = "";
    plano.SenhaCriptografia = longo(100);
    falha([&] { planos.Atualiza(plano, " ID = " + std::to_string(plano.ID)); });
    execucao.Senha_Criptografia = longo(500);
    falha([&] { execucoes.Atualiza(execucao, " ID = " + std::to_string(execucao.ID)); });
    empresa.QVXCLOUD_Senha = longo(60);
    falha([&] { empresas.Atualiza(empresa, " ID = " + std::to_string(empresa.ID)); });

    EXPECT_EQ(log.Linhas("TPlanoBackupDAO").size(), 2u);
    EXPECT_EQ(mensagens.find(segredo), std::string::npos) << mensagens;
    // Searches the complete captured text, whichever class wrote it.
    EXPECT_EQ(log.Texto().find(segredo), std::string::npos);
}

TEST(GenericDAOTest, WithoutAConnectionUsesTheSharedOneAndScreenListsUseTheirOwn) {
    BancoServico banco;
    // Points the shared connection at this test's database, so it must come before the first use
    // of TConexao. Being declared after banco, it is destroyed before it.
    teste::FabricaApontada fabrica(banco.Caminho());
    banco.Executa("DELETE FROM FERIADOS");
    banco.Executa("INSERT INTO FERIADOS (NOME, DATA) VALUES ('Natal', '2024-12-25')");
    banco.Executa("INSERT INTO FERIADOS (NOME, DATA) VALUES ('Ano Novo', '2025-01-01')");

    TFeriadoDAO dao(nullptr);
    // Compares pointers: a DAO built with null uses the shared connection object itself, not a
    // second one to the same database.
    EXPECT_EQ(dao.Conexao(), TConexao::get().getConn());
    auto natal = dao.Retorna(" NOME = 'Natal'");
    ASSERT_NE(natal, nullptr);
    EXPECT_EQ(natal->Data, EncodeDate(2024, 12, 25));

    TClientDataSet tabela;
    // The dataset starts closed, and CarregaLista both opens and fills it.
    dao.CarregaLista(" NOME <> 'Natal'", &tabela);
    ASSERT_TRUE(tabela.Active());
    ASSERT_EQ(tabela.RecordCount(), 1);
    EXPECT_EQ(tabela.FieldByName("NOME").AsString(), "Ano Novo");

    // Loading again into an open dataset replaces its fields and rows.
    dao.CarregaLista(&tabela, "NOME, EXTRACT(YEAR FROM DATA) AS ANO", "", " 1 = 1 ORDER BY DATA");
    // The condition 1 = 1 holds for each row and is there only to carry the ORDER BY, which puts
    // Natal of 2024 before Ano Novo of 2025.
    ASSERT_EQ(tabela.RecordCount(), 2);
    // Two fields, NOME and ANO, show that the earlier field list was replaced and not extended.
    EXPECT_EQ(tabela.FieldCount(), 2);
    // Loading leaves the dataset on its first row, so the year can be read before any call to
    // Next.
    EXPECT_EQ(tabela.FieldByName("ANO").AsInteger(), 2024);
    tabela.Next();
    EXPECT_EQ(tabela.FieldByName("NOME").AsString(), "Ano Novo");
}

}  // namespace
}  // namespace tv
