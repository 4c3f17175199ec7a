/*
 * Maps the backup domain's ordinals to codes, display texts and copy counts. Each enumeration has
 * its own constant array in enumerator order, and the text functions share one bounds-checked
 * lookup, Texto. The copy count repeats the same check for a table of integers, with 0 as its
 * fallback.
 */
#include "foundation/EnumBackup.h"

#include <array>

namespace tv {

namespace {

// Text of member i of a mapping table; empty outside it.
template <typename E, size_t N>
std::string Texto(const std::array<const char*, N>& pTabela, E pValor) {
    // seErro is 6 and picks "ERRO" from CodigosStatusExecucao; 9 or -1 fails the range test and
    // gives an empty text. Each array must have a text for every enumerator, since a slot left out
    // of the initializer holds a null pointer that the range test does not catch.
    const auto i = static_cast<int>(pValor);
    return (i >= 0 && static_cast<size_t>(i) < N) ? pTabela[static_cast<size_t>(i)] : "";
}

constexpr std::array<const char*, 9> CodigosStatusExecucao = {
    "NULL", "ADICIONADO", "BACKUP", "COMPACTACAO", "CRIPTOGRAFIA",
    "TRANSFERENCIA", "ERRO", "CONCLUIDO", "FILATRANSFERENCIA"};
// seNull shows as an empty text although its code is "NULL", so an empty description does not
// prove the ordinal was out of range.
constexpr std::array<const char*, 9> DescricoesStatusExecucao = {
    "", "Na Fila", "Realizando Backup", "Compactando", "Criptografando",
    "Em Transferência", "Erro", "Concluído", "Fila de Transferência"};
// Here the finished state (3) comes before the error (4), the reverse of the execution status,
// where seErro is 6 and seConcluido is 7; the two orders are not interchangeable.
constexpr std::array<const char*, 5> CodigosStatusTransferencia = {
    "NULL", "ADICIONADO", "TRANSFERENCIA", "CONCLUIDO", "ERRO"};
constexpr std::array<const char*, 5> DescricoesStatusTransferencia = {
    "", "Adicionado", "Em Transferência", "Concluído", "Erro"};
// The null member comes last here, as in the permission tables, so ordinal 0 is a real action.
constexpr std::array<const char*, 5> DescricoesTipoAcao = {
    "Início", "Conclusão", "Erro", "Ciência", ""};
// These codes are stored with the users' permissions, so changing one would stop it matching the
// rows already saved.
constexpr std::array<const char*, 10> CodigosPermissao = {
    "CADASTRAR_NOVO_PLANO", "EDITAR_PLANO", "EXCLUIR_PLANO", "REALIZAR_BACKUP_MANUAL",
    "REALIZAR_RESTORE", "ACESSO_CONFIGURACOES", "ACESSO_LOG", "CADASTRO_USUARIO",
    "GERENCIA_SERVICO", ""};
constexpr std::array<const char*, 10> DescricoesPermissao = {
    "Cadastrar novo backup", "Editar backup", "Excluir backup", "Realizar backup manual",
    "Realizar restauração", "Acessar configurações", "Acessar log", "Cadastrar usuarios",
    "Gerencia o serviço", ""};
constexpr std::array<const char*, 3> CodigosTipoExecucao = {"NENHUM", "MANUAL", "AGENDADO"};
// Indexed by ordinal, not by count: qb10 is ordinal 3 and gives 10.
constexpr std::array<int, 7> QuantidadesBackups = {0, 3, 5, 10, 15, 30, 50};

}  // namespace

std::string RetornaCodigoStatusExecucao(TStatusExecucao p) { return Texto(CodigosStatusExecucao, p); }
std::string RetornaDescricaoStatusExecucao(TStatusExecucao p) { return Texto(DescricoesStatusExecucao, p); }
std::string RetornaCodigoStatusTransferencia(TStatusTransferencia p) {
    return Texto(CodigosStatusTransferencia, p);
}
std::string RetornaDescricaoStatusTransferencia(TStatusTransferencia p) {
    return Texto(DescricoesStatusTransferencia, p);
}
std::string RetornaDescricaoTipoAcao(TTipoAcao p) { return Texto(DescricoesTipoAcao, p); }
std::string RetornaCodigoPermissao(TPermissoesUsuario p) { return Texto(CodigosPermissao, p); }
std::string RetornaDescricaoPermissao(TPermissoesUsuario p) { return Texto(DescricoesPermissao, p); }
std::string RetornaCodigoTipoExecucaoBackup(TTipoExecucaoBackup p) { return Texto(CodigosTipoExecucao, p); }

int RetornaQuantidadeBackups(TQuantidadeBackups p) {
    const auto i = static_cast<int>(p);
    return (i >= 0 && static_cast<size_t>(i) < QuantidadesBackups.size())
               ? QuantidadesBackups[static_cast<size_t>(i)]
               : 0;
}

}  // namespace tv
