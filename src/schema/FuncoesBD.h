#pragma once
// TFuncoesBD: class functions around Firebird, with no state and no
// instances: whether the server runs on this machine, which server version
// is installed, which clients are attached to a database, and small
// metadata lookups and SQL builders over a connection the caller hands in.
//
// The server checks read two settings (foundation/Definicoes.h), each check
// from a snapshot of its own:
//   ProcessosFirebird         process names of the server, separated by ","
//                             (default "firebird,fbguard", the Debian
//                             server and its guardian)
//   ProgramaServidorFirebird  the server program that reports its version
//                             with "-z" (default "/usr/sbin/firebird")
// An absent value takes its default.
//
// Operations that need a connection use it with query objects of their own
// and join the transaction the caller has open on it. Names written into
// SQL are checked (schema/IdentificadorSQL.h); values are bound.
//
// Thread-safety: any thread may call any operation, each on a connection
// the calling thread owns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Propriedades.h"
#include "schema/Constraint.h"
#include "schema/FuncoesBDResult.h"

namespace tv {

class TSQLConnection;

class TFuncoesBD {
public:
    TFuncoesBD() = delete;

    // ---- Server on this machine (never raise) ------------------------------

    // Whether a process whose executable file name equals one of the
    // ProcessosFirebird names (ignoring case) is running.
    static bool FireBirdRodando();
    // The installed server's version as "major.minor.release.build", read
    // from what ProgramaServidorFirebird prints for "-z" (run as a child
    // process through TFuncoes' runner); "" when the program is missing,
    // fails or prints no version, and when it is not a trusted program
    // (platform/ProgramaConfiavel.h: it is not run then, and an Alerta line
    // says why).
    static std::string RetornaVersaoFB();
    // The computer name, at most 15 characters; "" when it cannot be read.
    static std::string NomeMaquina();

    // ---- Attachments -------------------------------------------------------

    // One line "Maquina: <address> | Aplicativo: <client program>" for each
    // attachment of the database, in the order the server lists them: every
    // attachment, this connection and the server's own (without address or
    // program) included, when pCondicao is blank; else those that pass
    // " WHERE " + pCondicao. pCondicao is SQL text written by the program,
    // never outside input; callers with values use the overload below.
    // CLOSES pConexao when it returns or raises (errors propagate
    // unchanged): hand it a connection of its own, never a shared one.
    static std::vector<std::string> getUsuariosConectados(TSQLConnection* pConexao, const std::string& pCondicao);
    // The same, leaving out every attachment whose client program, upper-
    // cased, equals one of pProgramasIgnorados upper-cased (full paths, bound
    // as values). With at least one path given, attachments without a client
    // program (the server's own, embedded ones) are left out too; with none,
    // every attachment is listed. Also CLOSES pConexao.
    static std::vector<std::string> getUsuariosConectados(TSQLConnection* pConexao,
                                                          const std::vector<std::string>& pProgramasIgnorados);

    // ---- Metadata and values -----------------------------------------------

    // Runs the text as one statement, exactly as written; true. A blank text
    // runs nothing. Errors propagate.
    static bool ExecutaScript(TSQLConnection* pConexao, const std::string& pScript);
    // Whether a table made by DDL (RDB$FLAGS = 1) of that name (upper-cased)
    // exists. Errors propagate.
    static bool ExisteTabela(TSQLConnection* pConexao, const std::string& pTabela);
    // Whether the table (upper-cased) has that field (upper-cased). Errors
    // propagate.
    static bool ExisteCampo(TSQLConnection* pConexao, const std::string& pTabela, const std::string& pCampo);
    // GEN_ID(pGenerator, 1), or GEN_ID(pGenerator, 0) (the current value,
    // unchanged) when pNaoIncrementa. Raises Exception "Informe o nome do
    // Genarator." for a blank name.
    static std::int32_t RetornaValorGenerator(TSQLConnection* pConexao, const std::string& pGenerator,
                                              bool pNaoIncrementa);
    // Column pRetorno of the first row of pTabela where each field of
    // pParams equals the value of the same position, bound by its type
    // letter: "D" date, "F" float, "I" 32-bit integer, "S" the value's text
    // (any other letter binds nothing, and the statement then fails). Null
    // when no row matches. Raises Exception "Quantidade de parâmetros,
    // valores e tipos devem ser iguais." when the three lists differ in
    // length; a value that does not convert raises EConvertError's text.
    static funcoesbd::TResult RetornaValorTabela(TSQLConnection* pConexao, const std::string& pTabela,
                                                 const std::string& pRetorno, const std::vector<std::string>& pParams,
                                                 const std::vector<TValor>& pValues,
                                                 const std::vector<std::string>& pTipos);
    // Whether a row matches (RetornaValorTabela returning the first
    // parameter's field, not null). Raises Exception "Deve ser informado no
    // mínimo um parâmetro." when pParams is empty.
    static bool ExisteRegistro(TSQLConnection* pConexao, const std::string& pTabela,
                               const std::vector<std::string>& pParams, const std::vector<TValor>& pValues,
                               const std::vector<std::string>& pTipos);
    // TConstraintDao::getConstraint; null for a blank table name.
    static std::unique_ptr<TConstraint> getConstraint(TSQLConnection* pConexao, const std::string& pTabela,
                                                      TpConstraint pTipo);
    // " INSERT INTO T (A,B) VALUES (:A, :B)" over the table's columns in
    // position order; "" for a blank name or a table without columns.
    static std::string getSqlInsert(TSQLConnection* pConexao, const std::string& pTabela);
    // " UPDATE T SET  A = :A ,  B = :B  WHERE A = :A " (the WHERE over the
    // primary key's fields joined by " AND "; without a key,
    // " UPDATE T SET ... " with no WHERE); "" as getSqlInsert.
    static std::string getSqlUpdate(TSQLConnection* pConexao, const std::string& pTabela);
    // Checks the connected server's engine version and the database's
    // on-disk structure against the locally installed version
    // (VerificaVersoes); true when none of the checks raises.
    static bool VerificaVersaoFirebird(TSQLConnection* pConexao);

    // The version in a Firebird program's version text ("... LI-V3.0.11.33637
    // ..." gives "3.0.11.33637"): the first "-" + letter + four numbers of
    // 16 bits separated by "."; "" when there is none.
    static std::string VersaoDaSaidaFirebird(std::string_view pSaida);
};

namespace funcoesbd {

// The checks of TFuncoesBD::VerificaVersaoFirebird on texts already read:
// the server's engine version (as "3.0.11"), the database's on-disk
// structure version (as "11.2") and the local server version. Raises
// Exception at the first that holds:
//  1. the first three characters of the two versions differ;
//  2./3. structure 11.2 with a local/server version 2.1;
//  4./5. structure 11.1 with a local/server version 2.5;
//  6. a server version beginning "3.".
void VerificaVersoes(const std::string& pVersaoServidor, const std::string& pVersaoEstrutura,
                     const std::string& pVersaoLocal);

}  // namespace funcoesbd

}  // namespace tv
