/*
 * Puts a column back to its old type through one connection, then alters it in an open transaction
 * on another.
 */
#include "support/ColunaDaAtualizacao.h"

#include "support/BancoTeste.h"

namespace tv::teste {

void RetemColunaDaAtualizacao(TSQLConnection& pBanco, TSQLConnection& pDono) {
    pBanco.ExecuteDirect("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'");
    // Dropped and added again because Firebird refuses to alter a VARCHAR to a shorter length.
    pBanco.ExecuteDirect("ALTER TABLE DESTINOS DROP DIRETORIOFTP");
    pBanco.ExecuteDirect("ALTER TABLE DESTINOS ADD DIRETORIOFTP VARCHAR(100)");
    pDono.StartTransaction();
    pDono.ExecuteDirect("ALTER TABLE DESTINOS ALTER COLUMN DIRETORIOFTP TYPE VARCHAR(200)");
}

std::string DominioDaColunaDaAtualizacao(TSQLConnection& pBanco) {
    // System names can come padded with blanks; TRIM lets the result compare equal to a plain
    // name.
    return Valor(pBanco, "SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                         "'DESTINOS' AND RDB$FIELD_NAME = 'DIRETORIOFTP'");
}

}  // namespace tv::teste
