// One plan's road through the real program: due this minute, backed up by
// the real gbak through the local server, test-restored, zipped, encrypted,
// uploaded in parts to the fake cloud, confirmed, registered and concluded,
// with the success notice on a real SMTP server; the archive at the cloud
// restores to the rows the ERP database holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "e2e/InstalacaoServico.h"
#include "fakes/ServidorSmtpFalso.h"
#include "support/DecodificaEmail.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;

TEST(CaminhoCompletoTest, APlanOfThisMinuteEndsCompletedRecordedAndItsRestoreHasTheSameRows) {
    InstalacaoServico instalacao;
    ServidorSmtpFalso smtp(ServidorSmtpFalso::TSeguranca::StartTls, "avisos", "senha-smtp");
    instalacao.ConfiguraEmail(smtp.Porta(), "avisos", "senha-smtp", smtp.ArquivoCA(), "operador@teste.local");
    const size_t antes = instalacao.Nuvem().Backups(instalacao.Cnpj()).size();

    instalacao.AgendaParaEsteMinuto();
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaExecucoes(
        [](const auto& e) { return !e.empty() && e.back().Status == StatusConcluido; }, 150s))
        << instalacao.Log();

    const auto execucoes = instalacao.Execucoes();
    ASSERT_EQ(execucoes.size(), 1u);
    EXPECT_TRUE(instalacao.AguardaNoLog("Processo de backup concluído com sucesso.", 10s));
    // Registered at the cloud under the run's archive, stored there whole.
    const auto backups = instalacao.Nuvem().Backups(instalacao.Cnpj());
    ASSERT_EQ(backups.size(), antes + 1);
    const std::string nome = backups.back().value("nomeArquivo", "");
    EXPECT_NE(nome.find(execucoes[0].NomeArquivo.substr(0, execucoes[0].NomeArquivo.rfind('.'))), std::string::npos)
        << nome << " / " << execucoes[0].NomeArquivo;
    EXPECT_EQ(SemTabelaDeStatus(instalacao.RestauraDaNuvem(nome)), SemTabelaDeStatus(instalacao.LinhasErpOriginais()));
    instalacao.VerificaNadaPerdido();

    // The success notice reached the SMTP server, over TLS, with the login.
    bool sucesso = false;
    for (int i = 0; i < 100 && !sucesso; ++i, std::this_thread::sleep_for(100ms))
        for (const auto& mensagem : smtp.Mensagens())
            sucesso = sucesso || DecodificaEmail(mensagem.Conteudo).Assunto == "Tide Vault: Conclusão de backup";
    EXPECT_TRUE(sucesso);

    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(60s), 0);
}

}  // namespace
}  // namespace tv::teste::e2e
