// Completion of typed dates and times, against a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using F = TFuncoes;

// One row of a table: the typed text and what its completion must give.
struct Caso {
    std::string texto;
    std::string esperado;  // or the raised message, after "!"
};

// Runs pFuncao over each row. Failures are not fatal, so one bad row does not hide the ones after
// it.
template <class Funcao>
void ConfereTabela(const std::vector<Caso>& pCasos, Funcao pFuncao) {
    for (const auto& caso : pCasos) {
        // The empty check comes first because front() on an empty string is undefined, and the
        // tables do hold rows that expect "".
        if (!caso.esperado.empty() && caso.esperado.front() == '!') {
            try {
                const std::string obtido = pFuncao(caso.texto);
                ADD_FAILURE() << "'" << caso.texto << "' gave '" << obtido << "' instead of raising";
            } catch (const Exception& e) {
                EXPECT_EQ(e.what(), caso.esperado.substr(1)) << caso.texto;
            }
        } else {
            EXPECT_EQ(pFuncao(caso.texto), caso.esperado) << "'" << caso.texto << "'";
        }
    }
}

// Missing parts come from 14/12/2026: "5" gives 05/12/2026. The 50 passed to CompletaData splits
// two-digit years, so 49 becomes 2049 and 50 becomes 1950. A text with a blank day comes back as
// typed, even with a month and year, while a year of one or five digits raises a message that
// repeats the text.
TEST(FuncoesDatasTest, TypedDatesAreCompletedFromTodayAndTheBaseYear) {
    teste::GuardaRelogio relogio(EncodeDateTime(2026, 12, 14, 17, 31, 23, 0));
    ConfereTabela(
        {
            {"15", "15/12/2026"},
            {"5", "05/12/2026"},
            {"15/3", "15/03/2026"},
            {"1503", "15/03/2026"},
            {"150324", "15/03/2024"},
            {"150349", "15/03/2049"},
            {"150350", "15/03/1950"},
            {"15/03/024", "15/03/2024"},
            {"15032024", "15/03/2024"},
            {"15/03/2024", "15/03/2024"},
            {" 1/ 3/2024 ", "01/03/2024"},
            {"", ""},
            {"  /  /    ", "  /  /    "},
            {"/03/2024", "/03/2024"},
            {"31/02/2024", "!Data inválida."},
            {"15/13", "!Data inválida."},
            {"15//2024", "!Data inválida."},
            {"1a/03/2024", "!Data inválida."},
            {"15/03/2024/1", "!Data inválida."},
            {"15/03/2", "!Período inválido.\r\n15/03/2"},
            {"15/03/20245", "!Período inválido.\r\n15/03/20245"},
        },
        [](const std::string& pTexto) { return F::CompletaData(pTexto, 50); });
}

// Missing parts come from 17:31:23: "10" keeps the minutes and seconds of the clock, "1030" only
// its seconds. A blank hour returns the text unchanged.
TEST(FuncoesDatasTest, TypedTimesAreCompletedFromTheCurrentTime) {
    teste::GuardaRelogio relogio(EncodeDateTime(2026, 12, 14, 17, 31, 23, 0));
    ConfereTabela(
        {
            {"10", "10:31:23"},
            {"1030", "10:30:23"},
            {"103015", "10:30:15"},
            {"9:5", "09:05:23"},
            {"09:05:07", "09:05:07"},
            {"", ""},
            {":30", ":30"},
            {"25:00", "!Hora inválida."},
            {"10:60:00", "!Hora inválida."},
            {"1x:00", "!Hora inválida."},
        },
        [](const std::string& pTexto) { return F::CompletaHora(pTexto); });
}

TEST(FuncoesDatasTest, WeekdayNames) {
    const std::vector<std::string> nomes = {"Indefinido", "Domingo", "Segunda", "Terça",     "Quarta",
                                            "Quinta",     "Sexta",   "Sábado",  "Indefinido"};
    // The names start at day -1, hence the index dia + 1: day 0 is nomes[1], "Domingo". Days -1
    // and 7 lie just outside the week and both give "Indefinido".
    for (int dia = -1; dia <= 7; ++dia) EXPECT_EQ(F::retornaDescricaoDiaSemana(dia), nomes[dia + 1]) << dia;
}

}  // namespace
}  // namespace tv
