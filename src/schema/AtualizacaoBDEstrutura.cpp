// TUtilsAtualizaBD: domains, tables, fields, NOT NULL, descriptions, indexes,
// constraints, generators and triggers.
#include <string_view>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/AtualizacaoBDInterno.h"
#include "schema/AtualizacaoBDUtil.h"
#include "schema/TextoSQL.h"

namespace tv {

namespace {

// Compares the structure the caller asks for with the database's own metadata and issues DDL for
// the difference, so a repeated run normally finds nothing left to do. Names and lists are checked
// first because they are joined into statement text; VerificaExistencia then decides between
// creating, altering and leaving alone. Statements go through ExecutaNaQueryAtualizacao, which
// commits them one by one, so a method with several steps can stop halfway and relies on their
// order to be resumed by the next run. A failure is rolled back, usually reported through
// RegistraErro, and raised again to the caller.
constexpr const char* CR = "\r";

// The search is case-sensitive; a caller that must ignore case converts the text first, as the
// constraint method does with the server's message.
bool Contem(std::string_view pTexto, std::string_view pParte) { return pTexto.find(pParte) != std::string_view::npos; }

// The NOT NULL text of a field goes into DDL: only "NOT NULL" or nothing.
void ExigeTextoNotNull(const std::string& pNotNull) {
    // Case and outer blanks are forgiven, so " not null " passes, while "NULL" or "DEFAULT 0" is
    // refused. Only the check uses the normalised copy: the statements receive pNotNull as the
    // caller wrote it.
    const std::string texto = MaiusculasAscii(Apara(pNotNull));
    if (!texto.empty() && texto != "NOT NULL")
        throw EIdentificadorSQL("Cláusula NOT NULL inválida: \"" + pNotNull + "\"");
}

// Anything other than NOT NULL gives false, the empty text included, so a misspelt clause reads as
// nullable unless ExigeTextoNotNull has run before.
bool QuerNotNull(const std::string& pNotNull) { return MaiusculasAscii(Apara(pNotNull)) == "NOT NULL"; }

}  // namespace

// ---- Domain and table ------------------------------------------------------------

bool TUtilsAtualizaBD::fbAtualizaEstruturaDominio(const std::string& pDominio, const std::string& pTipo,
                                                  const std::string& pExtra) {
    // ComRelato hands back what the lambda returns and raises again what it throws, so the result
    // here is true or an exception, not false.
    return ComRelato(*this, "fbAtualizaEstruturaDominio:" + pDominio, [&] {
        ExigeIdentificador(pDominio);
        ExigeTipoSQL(pTipo);
        ExigeTipoSQL(pExtra);
        // Only the name is looked up. A domain that exists keeps its definition even when pTipo or
        // pExtra differ from it.
        if (!VerificaExistencia(pDominio, "", TTipoVerificacao::tvDominio))
            ComRelato(*this, "fbAtualizaEstruturaDominio DOM:" + pDominio, [&] {
                // This runs inside a second ComRelato, so a failing CREATE DOMAIN is reported
                // under both titles and counts twice in vErrosRegistrados.
                ExecutaNaQueryAtualizacao("CREATE DOMAIN " + pDominio + " AS " + pTipo + " " + pExtra);
            });
        return true;
    });
}

bool TUtilsAtualizaBD::fbAtualizaEstruturaTabela(const std::string& pTabela, const std::string& pCampo,
                                                 const std::string& pDominio, const std::string& pNotNull) {
    // A try of its own instead of ComRelato, because one kind of failure, the table being there
    // already, must not be registered as an error here.
    try {
        // ExecutaNaQueryAtualizacao joins this transaction and commits it, so no commit is needed
        // after the CREATE TABLE.
        IniciaTransacao();
        ExigeIdentificador(pTabela);
        ExigeIdentificador(pCampo);
        ExigeIdentificador(pDominio);
        ExigeTextoNotNull(pNotNull);
        // SQL does not accept a table without columns, so the table is born with this one field;
        // further fields come through fbAtualizaEstruturaCampo.
        ExecutaNaQueryAtualizacao("CREATE TABLE " + pTabela + "(" + pCampo + " " + pDominio + " " + pNotNull + ")");
        return true;
    } catch (const std::exception& e) {
        // No existence query is made beforehand: the server's message tells that the table was
        // there. This branch leaves vPossuiErro and the error callback alone.
        if (Contem(e.what(), "already exists")) {
            // RegistraErro would have rolled back by itself; on this branch the failed transaction
            // has to be ended explicitly, and a failing rollback must not hide the first error.
            SemFalhaAdicional([&] { CancelaTransacao(); });
        } else {
            RegistraErro("fbAtualizaEstruturaTabela TAB:" + pTabela + " CAMP:" + pCampo, e.what());
        }
        // The exception goes on in both cases, so a caller working inside ComRelato, such as
        // fbAtualizaEstruturaCampo, still reports it.
        throw;
    }
}

// ---- Field -----------------------------------------------------------------------------

bool TUtilsAtualizaBD::AtualizaCampoTabela(const std::string& pTabela, const std::string& pCampo,
                                           const std::string& pDominio, const std::string& pNotNull,
                                           const std::string& pValorDefault, const std::string& pDescricaoTabela,
                                           const std::string& pDescricaoCampo) {
    // Passes true for pAlteraNotNull, so an existing field also has its NOT NULL flag compared and
    // corrected.
    return fbAtualizaEstruturaCampo(pTabela, pCampo, pDominio, pNotNull, pValorDefault, true, pDescricaoTabela,
                                    pDescricaoCampo);
}

// Creates the table if it is missing, otherwise adds the field or corrects an existing one. On an
// existing field the domain is compared first and the flag only when the domain already agrees, so
// one call settles at most one of the two. The result is false only for a missing domain; other
// failures are raised.
bool TUtilsAtualizaBD::fbAtualizaEstruturaCampo(const std::string& pTabela, const std::string& pCampo,
                                                const std::string& pDominio, const std::string& pNotNull,
                                                const std::string& pValorDefault, bool pAlteraNotNull,
                                                const std::string& pDescricaoTabela,
                                                const std::string& pDescricaoCampo) {
    const std::string T = pTabela, F = pCampo, D = pDominio, V = pValorDefault;
    Informa("Campo: " + F + " Tabela: " + T, 1);
    const std::string tituloInterno = "fbAtualizaEstruturaCampo TAB:" + T + " CAMP:" + F;
    // The NULLs a default fills; a later NOT NULL needs them gone.
    auto preencheNulos = [&] {
        // The count comes first because fbAtualizaDados is costly: it flips the integration switch
        // and turns the table's triggers off and on, with a commit at each step. With no NULL in
        // the field none of that happens.
        if (ContaLinhas(" SELECT COUNT(*) QTD FROM " + T + "   WHERE " + F + " IS NULL") > 0)
            fbAtualizaDados("A", T, F + " = " + LiteralSQL(V), F + " IS NULL");
    };
    return ComRelato(*this, "AtualizaEstruturaCampo:" + T + "|" + F, [&] {
        ExigeIdentificador(T);
        ExigeIdentificador(F);
        ExigeIdentificador(D);
        ExigeTextoNotNull(pNotNull);
        // With no table there is no field to compare, so this path creates both and leaves before
        // the checks below.
        if (!VerificaExistencia("", T, TTipoVerificacao::tvTabela)) {
            fbAtualizaEstruturaTabela(T, F, D, pNotNull);
            fbAtualizaDados("A", T, F + " = " + LiteralSQL(V), F + " IS NULL");
            return true;
        }
        VerificaDescricaoTabela(T, pDescricaoTabela);
        // Checked before altering, so that a field naming an unknown domain ends in a clear
        // message instead of a server error on the ALTER.
        if (!VerificaExistencia(D, "", TTipoVerificacao::tvDominio)) {
            Informa("Dominio Não Existe \"" + D + "\". Atualizações serão canceladas", 1);
            // RegistraErro rolls back and sets vPossuiErro, but nothing is thrown, so the outer
            // ComRelato stays silent and the caller learns of it through the false result or
            // PossuiErro.
            RegistraErro("fbAtualizaEstruturaCampo", "Exceção: Dominio não existe " + D);
            return false;
        }
        bool alterado = false;
        if (VerificaExistencia(F, T, TTipoVerificacao::tvCampo)) {
            // RetornaDominioCampo answers in upper case, hence the conversion of D. A column
            // declared with a plain type has a domain generated by the server, such as RDB$12, so
            // it differs from D and is moved to the named domain.
            if (RetornaDominioCampo(T, F, D) != MaiusculasAscii(D)) {
                // NULLs take the default before the type changes: a start
                // killed after the change would find the field done and
                // leave them.
                if (!V.empty()) preencheNulos();
                // The column takes the domain's type; its NOT NULL flag is
                // brought in line by the next update.
                ComRelato(*this, tituloInterno, [&] {
                    ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ALTER COLUMN " + F + " TYPE " + D);
                });
                // Makes the check at the end look for NULLs once more, after the type has changed.
                alterado = true;
            } else {
                const bool quer = QuerNotNull(pNotNull);
                const bool atual = VerificaExistencia(F, T, TTipoVerificacao::tvNotNull);
                // Wanted and not set leads to SET NOT NULL, set and not wanted to DROP NOT NULL.
                // When both agree, or pAlteraNotNull is false, the flag is left alone.
                if (quer != atual && pAlteraNotNull) {
                    // Only setting the flag needs the fill; dropping it accepts the rows as they
                    // are.
                    if (quer && !V.empty()) preencheNulos();
                    fbAtualizaNotNull(T, F, pNotNull);
                    alterado = true;
                }
            }
        } else {
            ComRelato(*this, tituloInterno, [&] {
                // Without a default there is nothing to give the existing rows, so the field is
                // added in a single statement with the flag asked for.
                if (Apara(V).empty()) {
                    ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ADD " + F + " " + D + " " + pNotNull);
                } else {
                    // The rows already there take the default from the NOT
                    // NULL column they are added with (the server keeps the
                    // value with the table's format); a nullable field then
                    // loses the flag. Added nullable, they would hold NULL
                    // until a later update filled them, and a start killed
                    // in between would leave them NULL for good.
                    ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ADD " + F + " " + D + " DEFAULT " +
                                              LiteralSQL(V) + " NOT NULL");
                    // The two statements are committed separately. If the run stops between them
                    // the field exists with NOT NULL; a later call finds the domain equal and the
                    // flag unwanted and, with pAlteraNotNull, drops it.
                    if (!QuerNotNull(pNotNull))
                        ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ALTER COLUMN " + F + " DROP NOT NULL");
                }
            });
            alterado = true;
        }
        // Placed after the branches because COMMENT ON COLUMN needs the field to exist; it also
        // runs for a field that needed no change.
        VerificaDescricaoCampo(F, T, pDescricaoCampo);
        // A last look after a change. A field just added with its default normally has no NULL
        // left, and then this costs only the count.
        if (alterado && !V.empty()) preencheNulos();
        return true;
    });
}

// Sets or drops the flag without checking its present state; callers compare with tvNotNull first.
// A pNotNull other than NOT NULL drops the flag.
bool TUtilsAtualizaBD::fbAtualizaNotNull(const std::string& pTabela, const std::string& pCampo,
                                         const std::string& pNotNull) {
    return ComRelato(*this, "fbAtualizaNotNull:" + pTabela + "|" + pCampo, [&] {
        IniciaTransacao();
        ComRelato(*this, "fbAtualizaNotNull TAB:" + pTabela + " CAMP:" + pCampo, [&] {
            ExigeIdentificador(pTabela);
            ExigeIdentificador(pCampo);
            ExecutaNaQueryAtualizacao("ALTER TABLE " + pTabela + " ALTER COLUMN " + pCampo +
                                      (QuerNotNull(pNotNull) ? " SET NOT NULL" : " DROP NOT NULL"));
        });
        return true;
    });
}

void TUtilsAtualizaBD::VerificaDescricaoTabela(const std::string& pTabela, const std::string& pDescricao) {
    // An empty description means that the caller has none to give; it does not erase the one
    // stored.
    if (pDescricao.empty()) return;
    ComRelato(*this, "VerificaDescricaoTabela TAB:" + pTabela, [&] {
        ExigeIdentificador(pTabela);
        // The lookup compares the stored text too, so a missing and a different description both
        // count as absent and are written, while an equal one costs no DDL.
        if (!VerificaExistencia("", pTabela, TTipoVerificacao::tvDescricaoTabela, pDescricao))
            ExecutaNaQueryAtualizacao("COMMENT ON TABLE " + pTabela + " IS " + LiteralSQL(pDescricao));
    });
}

// Takes the field before the table, the order of VerificaExistencia but the reverse of the other
// field methods here; swapped arguments would still compile.
void TUtilsAtualizaBD::VerificaDescricaoCampo(const std::string& pCampo, const std::string& pTabela,
                                              const std::string& pDescricao) {
    if (pDescricao.empty()) return;
    ComRelato(*this, "VerificaDescricaoCampo TAB:" + pTabela + " CAMP:" + pCampo, [&] {
        ExigeIdentificador(pTabela);
        ExigeIdentificador(pCampo);
        if (!VerificaExistencia(pCampo, pTabela, TTipoVerificacao::tvDescricaoCampo, pDescricao))
            ExecutaNaQueryAtualizacao("COMMENT ON COLUMN " + pTabela + "." + pCampo + " IS " +
                                      LiteralSQL(pDescricao));
    });
}

// ---- Index -----------------------------------------------------------------------------------

bool TUtilsAtualizaBD::fbAtualizaEstruturaIndex(const std::string& pIndice, const std::string& pTabela,
                                                const std::string& pCampos, bool pUnico, bool pDescendente) {
    // Ends pending work first, so the index change starts from committed data. It stands outside
    // ComRelato, so a failing commit is raised without being reported here.
    ConfirmaTransacao();
    Informa("Alterando Indice " + pIndice + " da tabela " + pTabela, 1);
    return ComRelato(*this, "fbAtualizaEstruturaIndex:" + pTabela + "|" + pCampos, [&] {
        ExigeIdentificador(pIndice);
        ExigeIdentificador(pTabela);
        ExigeListaNaoVazia(pCampos);
        const std::string sufixo = " TAB:" + pTabela + " CAMP:" + pCampos;
        if (VerificaExistencia(pIndice, pTabela, TTipoVerificacao::tvIndice)) {
            // Blanks do not matter but column order does: "A, B" matches an index on A,B, and
            // "B,A" does not, since it serves other searches.
            if (ComparaCamposIndice(pIndice, pCampos)) return true;
            // Deactivation and drop are committed one after the other. If the run stops in
            // between, the inactive index still has its old columns, so the next run finds it by
            // name, sees the difference and carries on.
            ComRelato(*this, "fbAtualizaEstruturaIndex/ALTER INDEX" + sufixo,
                      [&] { ExecutaNaQueryAtualizacao("ALTER INDEX " + pIndice + " INACTIVE"); });
            // Once the index is gone, the repeated call that follows finds no index of this name
            // and goes on to the creation, so the recursion is one level deep.
            ComRelato(*this, "fbAtualizaEstruturaIndex/DROP INDEX" + sufixo,
                      [&] { ExecutaNaQueryAtualizacao("DROP INDEX " + pIndice); });
            return fbAtualizaEstruturaIndex(pIndice, pTabela, pCampos, pUnico, false);
        }
        ComRelato(*this, "fbAtualizaEstruturaIndex" + sufixo, [&] {
            // The common tail of the CREATE statements, for example "IX1 ON
            // CLIENTE(EMPRESA,CODIGO)".
            const std::string alvo = pIndice + " ON " + pTabela + "(" + pCampos + ")";
            if (!pUnico) ExecutaNaQueryAtualizacao("CREATE INDEX " + alvo);
            else if (pDescendente) ExecutaNaQueryAtualizacao("CREATE UNIQUE DESCENDING INDEX " + alvo);
            else ExecutaNaQueryAtualizacao("CREATE UNIQUE INDEX " + alvo);
        });
        return true;
    });
}

// ---- Constraints ------------------------------------------------------------------------------

bool TUtilsAtualizaBD::fbAtualizaEstruturaConstraint(const std::string& pTipo, const std::string& pNome,
                                                     const std::string& pCampos, const std::string& pTabela,
                                                     const std::string& pCamposReferencia,
                                                     const std::string& pTabelaReferencia, bool pReportaErros) {
    // pTipo selects the path: "PK" is a primary key, "UNQ" a unique constraint, and other values
    // are treated as a foreign key.
    const std::string T = pTabela, C = pNome, L = pCampos;
    Informa("Alterando Indice " + C + " da tabela " + T, 1);
    // Earlier work is committed first so that the rollback on a failure below cannot take it
    // along.
    ConfirmaTransacao();
    IniciaTransacao();
    const bool chavePrimaria = pTipo == "PK";
    const std::string titulo =
        "fbAtualizaEstruturaConstraint TAB:" + T + (chavePrimaria ? " CAMP:" : " CONST:") + C;
    try {
        ExigeIdentificador(C);
        ExigeIdentificador(T);
        ExigeListaNaoVazia(L);
        if (chavePrimaria) {
            if (VerificaExistencia(C, T, TTipoVerificacao::tvConstraint)) {
                // The key is rebuilt only when its columns or their order differ. Dropping an
                // equal key would cost a new index over the whole table.
                if (ComparaCamposPK(C, L)) return true;
                IniciaTransacao();
                // Runs while the old constraint still exists; the statement after it removes the
                // constraint and commits.
                AtualizaIntegracaoCamposPK(T, L);
                ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " DROP CONSTRAINT " + C);
                // The second pass finds no constraint and takes the creating path. A failure there
                // passes through this method's catch twice, once for each level.
                return fbAtualizaEstruturaConstraint(pTipo, C, L, T, pCamposReferencia, pTabelaReferencia);
            }
            // Firebird refuses a primary key over nullable columns, so they are made NOT NULL
            // first, with a commit for each column changed.
            for (const std::string& campo : SeparaLista(L))
                if (!VerificaExistencia(campo, T, TTipoVerificacao::tvNotNull))
                    fbAtualizaNotNull(T, campo, "NOT NULL");
            // ConfirmaTransacao does nothing without an open transaction; opening one first
            // guarantees a real commit. The ADD CONSTRAINT then starts in a new transaction that
            // sees the flags just set.
            IniciaTransacao();
            ConfirmaTransacao();
            ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ADD CONSTRAINT " + C + " PRIMARY KEY (" + L + ")");
            // The integration triggers log the key columns, so they are rewritten to match the key
            // just created.
            AtualizaTriggersOffline(T, L);
            return true;
        }
        if (pTipo == "UNQ") {
            // Matched by name alone: the columns of an existing unique constraint are not compared
            // with pCampos.
            if (VerificaExistencia(C, T, TTipoVerificacao::tvConstraint)) return true;
            ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ADD CONSTRAINT " + C + " UNIQUE (" + L + ")");
            return true;
        }
        // With vSysIntegracao set, foreign keys are skipped altogether and the call still answers
        // true.
        if (vSysIntegracao || VerificaExistencia(C, T, TTipoVerificacao::tvConstraint)) return true;
        // Checked only here because the other two types have no referenced table and may pass
        // these empty.
        ExigeIdentificador(pTabelaReferencia);
        ExigeListaNaoVazia(pCamposReferencia);
        ExecutaNaQueryAtualizacao("ALTER TABLE " + T + " ADD CONSTRAINT " + C + " FOREIGN KEY (" + L +
                                  ") REFERENCES " + pTabelaReferencia + " (" + pCamposReferencia + ")");
        return true;
    } catch (const std::exception& e) {
        const std::string mensagem = e.what();
        // Upper case and the missing final S make one test cover both "already exist" and "already
        // exists". That case, like pReportaErros false, is only rolled back; the exception still
        // reaches the caller.
        if (pReportaErros && !Contem(MaiusculasAscii(mensagem), "ALREADY EXIST"))
            RegistraErro(titulo, "Exceção: " + TraduzErroDuplicidade(T, mensagem));
        else
            SemFalhaAdicional([&] { CancelaTransacao(); });
        throw;
    }
}

// ---- Generators -----------------------------------------------------------------------------------

bool TUtilsAtualizaBD::fbAtualizaGenerator(const std::string& pGenerator, int32_t pValor) {
    ConfirmaTransacao();
    Informa("Criando Generator " + pGenerator, 1);
    return ComRelato(*this, "fbAtualizaGenerator GEN:" + pGenerator, [&] {
        ExigeIdentificador(pGenerator);
        // A newly created generator stands at 0, and an existing one keeps its value at this step.
        if (!VerificaExistencia(pGenerator, "", TTipoVerificacao::tvGenerator))
            ExecutaNaQueryAtualizacao("Create Generator " + pGenerator);
        // A pValor of 0 means no starting value is asked for, so the generator is not touched
        // further.
        return pValor != 0 ? AjustaValorGenerator(pGenerator, pValor) : true;
    });
}

// Raises a generator to at least pValor. Gen_Id with step 0 reads the value without advancing it:
// at 500 with pValor 300 nothing happens, with pValor 800 it is set to 800 and the next step of 1
// gives 801.
bool TUtilsAtualizaBD::AjustaValorGenerator(const std::string& pGenerator, int64_t pValor) {
    return ComRelato(*this, "FbAtualizaGenerator:" + pGenerator, [&] {
        ComRelato(*this, "FbAtualizaGenerator GEN:" + pGenerator, [&] {
            ExigeIdentificador(pGenerator);
            // Read as the 64-bit value it is, so that a large generator is
            // never taken for a small one and lowered.
            if (ContaLinhas("Select Gen_Id(" + pGenerator + ",0) As Valor From Rdb$DataBase") < pValor)
                ExecutaNaQueryAtualizacao("SET GENERATOR " + pGenerator + " TO " + std::to_string(pValor));
        });
        return true;
    });
}

// ---- Triggers ----------------------------------------------------------------------------------------

bool TUtilsAtualizaBD::fbAtualizaTrigger(const std::string& pTabela, const std::string& pTrigger, TTipoTrigger pTipo,
                                         const std::string& pCorpo) {
    return ComRelato(*this, "fbAtualizaTrigger:" + pTabela + "|" + pTrigger, [&] {
        ComRelato(*this, "fbAtualizaTrigger TAB:" + pTabela + " TRIGGER:" + pTrigger, [&] {
            ExigeIdentificador(pTabela);
            ExigeIdentificador(pTrigger);
            // The lookup includes the table, so a trigger of this name on another table counts as
            // absent and leads to CREATE.
            const bool existe = VerificaExistencia(pTrigger, pTabela, TTipoVerificacao::tvTrigger);
            std::string sql;
            if (pTipo != TTipoTrigger::ttDrop) {
                // ACTIVE is part of the text in both forms, so altering a trigger also switches on
                // one that was inactive.
                const std::string ativacao = std::string("ACTIVE ") + TextoTipoTrigger(pTipo) + " POSITION 0 ";
                // ALTER TRIGGER keeps the trigger on its table and takes no FOR clause, which only
                // CREATE needs. The carriage returns serve as line breaks in the stored source.
                if (existe)
                    sql = "ALTER TRIGGER " + pTrigger + CR + ativacao + CR + "as " + CR + pCorpo;
                else
                    sql = "CREATE TRIGGER " + pTrigger + " FOR " + pTabela + CR + ativacao + CR + "AS " + CR + pCorpo;
            } else if (existe) {
                sql = "DROP TRIGGER " + pTrigger;
            }
            // The text stays empty only when a trigger to be dropped is not there, which counts as
            // done.
            if (!sql.empty()) ExecutaNaQueryAtualizacao(sql);
        });
        return true;
    });
}

}  // namespace tv
