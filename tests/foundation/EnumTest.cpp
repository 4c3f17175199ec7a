/*
 * Pins down the lookup functions that turn the program's enumerations into codes, display texts
 * and counts, together with the version and module globals. The tests cast plain integers to each
 * enumeration, so they fix the ordinals as well as the names: inserting an enumerator in the
 * middle shifts the answers and fails here. They also pass values outside the tables, for which
 * the functions must return a fallback instead of failing. Apart from the two globals, which are
 * set by a call before they are read, the tests share no state.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "foundation/Enum.h"
#include "foundation/EnumBackup.h"
#include "foundation/GlobalVAR.h"

namespace tv {
namespace {

TEST(EnumTest, ProgramVersionAndModule) {
    DefineGlobaisDoPrograma();
    EXPECT_EQ(VersaoSistema, "v.29.07ze0");
    EXPECT_EQ(ModuloSistema, 24);
    EXPECT_EQ(RetornaCodigoModulo(static_cast<TModuloSistema>(ModuloSistema)), "BKP");
    EXPECT_EQ(RetornaNomeModulo(static_cast<TModuloSistema>(ModuloSistema)), "Vandoro Tide Vault");
}

// Each code goes into a set, where duplicates collapse, so the final size equals QuantidadeModulos
// only if no two modules share a code.
TEST(EnumTest, ModuleTableHasDistinctThreeLetterCodes) {
    std::set<std::string> codigos;
    for (int i = 0; i < QuantidadeModulos; ++i) {
        const auto codigo = RetornaCodigoModulo(static_cast<TModuloSistema>(i));
        EXPECT_EQ(codigo.size(), 3u);
        EXPECT_FALSE(RetornaNomeModulo(static_cast<TModuloSistema>(i)).empty());
        codigos.insert(codigo);
    }
    EXPECT_EQ(codigos.size(), static_cast<size_t>(QuantidadeModulos));
    // Ordinal 26 must give an empty code while the loop demands three letters, so both hold only
    // while QuantidadeModulos is at most 26. A module added at 26 has to change this line too.
    EXPECT_EQ(RetornaCodigoModulo(static_cast<TModuloSistema>(26)), "");
    EXPECT_EQ(RetornaNomeModulo(static_cast<TModuloSistema>(255)), "");
}

// The four known levels are padded to six characters, the length of ALERTA, so texts after them
// line up. The fallback for an unknown level is ERRO without the padding, four characters long.
TEST(EnumTest, LogLevelTexts) {
    EXPECT_EQ(RetornaTextoTipoLog(TTipoLog::Debug), "DEBUG ");
    EXPECT_EQ(RetornaTextoTipoLog(TTipoLog::Info), "INFO  ");
    EXPECT_EQ(RetornaTextoTipoLog(TTipoLog::Alerta), "ALERTA");
    EXPECT_EQ(RetornaTextoTipoLog(TTipoLog::Erro), "ERRO  ");
    EXPECT_EQ(RetornaTextoTipoLog(static_cast<TTipoLog>(9)), "ERRO");
}

TEST(EnumTest, ServiceStates) {
    // Codes 2, 3, 5 and 6 share the undefined state, but 8 does not: past the last code the answer
    // is the same as for 0, not installed.
    const std::vector<std::pair<uint32_t, TStatusServico>> casos = {
        {0, TStatusServico::ssNaoInstalado}, {1, TStatusServico::ssParado},
        {2, TStatusServico::ssIndefinido},   {3, TStatusServico::ssIndefinido},
        {4, TStatusServico::ssEmExecucao},   {5, TStatusServico::ssIndefinido},
        {6, TStatusServico::ssIndefinido},   {7, TStatusServico::ssPausado},
        {8, TStatusServico::ssNaoInstalado}};
    for (const auto& [codigo, estado] : casos) EXPECT_EQ(RetornaStatusServico(codigo), estado) << codigo;
}

TEST(EnumTest, RunStatusCodesAndDisplayTexts) {
    // Ordinal 0 has the code NULL but an empty description, while 9 and -1, outside the table on
    // either side, give empty text for both.
    const std::vector<std::tuple<int, std::string, std::string>> casos = {
        {0, "NULL", ""},
        {1, "ADICIONADO", "Na Fila"},
        {2, "BACKUP", "Realizando Backup"},
        {3, "COMPACTACAO", "Compactando"},
        {4, "CRIPTOGRAFIA", "Criptografando"},
        {5, "TRANSFERENCIA", "Em Transferência"},
        {6, "ERRO", "Erro"},
        {7, "CONCLUIDO", "Concluído"},
        {8, "FILATRANSFERENCIA", "Fila de Transferência"},
        {9, "", ""},
        {-1, "", ""}};
    for (const auto& [ordinal, codigo, descricao] : casos) {
        const auto s = static_cast<TStatusExecucao>(ordinal);
        EXPECT_EQ(RetornaCodigoStatusExecucao(s), codigo) << ordinal;
        EXPECT_EQ(RetornaDescricaoStatusExecucao(s), descricao) << ordinal;
    }
}

TEST(EnumTest, TransferStatusCodesAndDisplayTexts) {
    // These ordinals are not interchangeable with the run statuses: 2 is TRANSFERENCIA here and
    // BACKUP there, and here CONCLUIDO comes before ERRO.
    const std::vector<std::tuple<int, std::string, std::string>> casos = {
        {0, "NULL", ""},
        {1, "ADICIONADO", "Adicionado"},
        {2, "TRANSFERENCIA", "Em Transferência"},
        {3, "CONCLUIDO", "Concluído"},
        {4, "ERRO", "Erro"},
        {5, "", ""}};
    for (const auto& [ordinal, codigo, descricao] : casos) {
        const auto s = static_cast<TStatusTransferencia>(ordinal);
        EXPECT_EQ(RetornaCodigoStatusTransferencia(s), codigo) << ordinal;
        EXPECT_EQ(RetornaDescricaoStatusTransferencia(s), descricao) << ordinal;
    }
}

TEST(EnumTest, ActionsPermissionsCopiesAndRunOrigins) {
    const std::vector<std::string> acoes = {"Início", "Conclusão", "Erro", "Ciência", "", ""};
    for (size_t i = 0; i < acoes.size(); ++i)
        EXPECT_EQ(RetornaDescricaoTipoAcao(static_cast<TTipoAcao>(i)), acoes[i]) << i;

    const std::vector<std::pair<std::string, std::string>> permissoes = {
        {"CADASTRAR_NOVO_PLANO", "Cadastrar novo backup"},
        {"EDITAR_PLANO", "Editar backup"},
        {"EXCLUIR_PLANO", "Excluir backup"},
        {"REALIZAR_BACKUP_MANUAL", "Realizar backup manual"},
        {"REALIZAR_RESTORE", "Realizar restauração"},
        {"ACESSO_CONFIGURACOES", "Acessar configurações"},
        {"ACESSO_LOG", "Acessar log"},
        {"CADASTRO_USUARIO", "Cadastrar usuarios"},
        {"GERENCIA_SERVICO", "Gerencia o serviço"},
        {"", ""},
        {"", ""}};
    for (size_t i = 0; i < permissoes.size(); ++i) {
        EXPECT_EQ(RetornaCodigoPermissao(static_cast<TPermissoesUsuario>(i)), permissoes[i].first) << i;
        EXPECT_EQ(RetornaDescricaoPermissao(static_cast<TPermissoesUsuario>(i)), permissoes[i].second) << i;
    }

    // The position is the ordinal and the value the number of copies, so ordinal 4 means 15. Both
    // ends give 0: ordinal 0 and ordinal 7, which lies past the last choice.
    const std::vector<int> copias = {0, 3, 5, 10, 15, 30, 50, 0};
    for (size_t i = 0; i < copias.size(); ++i)
        EXPECT_EQ(RetornaQuantidadeBackups(static_cast<TQuantidadeBackups>(i)), copias[i]) << i;

    EXPECT_EQ(RetornaCodigoTipoExecucaoBackup(TTipoExecucaoBackup::ebNenhum), "NENHUM");
    EXPECT_EQ(RetornaCodigoTipoExecucaoBackup(TTipoExecucaoBackup::ebManual), "MANUAL");
    EXPECT_EQ(RetornaCodigoTipoExecucaoBackup(TTipoExecucaoBackup::ebAgendado), "AGENDADO");
    EXPECT_EQ(RetornaCodigoTipoExecucaoBackup(static_cast<TTipoExecucaoBackup>(3)), "");
}

}  // namespace
}  // namespace tv
