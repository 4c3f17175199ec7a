#pragma once
// Enumerations of the backup domain and their fixed texts. Columns and peers
// exchange these as ordinals unless a mapping below says a text is stored or
// sent. An ordinal outside a type's members (an unexpected number read from a
// column) maps to an empty text.
#include <string>

namespace tv {

enum class TTipoDestino : int { tdLocal, tdRede, tdFTP, tdQVX };
enum class TTipoAgendamentoBkp : int { taDiario, taMensal, taCadaHora };
enum class TStatusQVXCloudAPI : int { saNull, saOnline, saOffline, saEmManutencao, saSemConexao };
enum class TStatusExecucao : int {
    seNull, seAdicionado, seBackup, seCompactacao, seCriptografia,
    seTransferencia, seErro, seConcluido, seFilaTransferencia
};
enum class TStatusTransferencia : int { stNull, stAdicionado, stEmTransferencia, stConcluido, stErro };
enum class TTipoAcao : int { taInicio, taConclusao, taErro, taCiencia, taNull };
enum class TPermissoesUsuario : int {
    puNOVOPLANO, puEDITAPLANO, puEXCLUIPLANO, puBACKUPMANUAL, puRESTORE,
    puCONFIGURACOES, puLOG, puUsuarios, puGERENCIASERVICO, puNULL
};
enum class TQuantidadeBackups : int { qbTodos, qb3, qb5, qb10, qb15, qb30, qb50 };
enum class TTipoExecucaoBackup : int { ebNenhum, ebManual, ebAgendado };
enum class TTipoProcesso : int { tpNull, tpVerificacao, tpBackup, tpRestore };

// Code sent to the cloud service / display text of log lines.
std::string RetornaCodigoStatusExecucao(TStatusExecucao pStatus);
std::string RetornaDescricaoStatusExecucao(TStatusExecucao pStatus);
std::string RetornaCodigoStatusTransferencia(TStatusTransferencia pStatus);
std::string RetornaDescricaoStatusTransferencia(TStatusTransferencia pStatus);
// Text stored in ATIVIDADES.ACAO.
std::string RetornaDescricaoTipoAcao(TTipoAcao pAcao);
// Code stored in USUARIOS_PERMISSOES.FUNCIONALIDADE / display text.
std::string RetornaCodigoPermissao(TPermissoesUsuario pPermissao);
std::string RetornaDescricaoPermissao(TPermissoesUsuario pPermissao);
// Copies kept on the server; 0 means all. An ordinal outside the members
// also gives 0, so an unreadable setting never deletes a copy.
int RetornaQuantidadeBackups(TQuantidadeBackups pQuantidade);
std::string RetornaCodigoTipoExecucaoBackup(TTipoExecucaoBackup pTipo);

}  // namespace tv
