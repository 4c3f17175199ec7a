/*
 * Checks the conversion of values to a property's kind, the per-class property tables and the
 * writing of a property by name. A list of inputs goes through ConverteValor and is compared with
 * the expected results as text; then the tables are read for order, inheritance and lookup; last,
 * DefinePropriedade changes a real object, which is read back. The conversion cases build their
 * own TPropriedade, while the other two tests rest on the published test classes. No state passes
 * from one test to the next.
 */
#include "platform/Propriedades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/ClassesPublicadas.h"

namespace tv {
namespace {

using teste::TClienteEspecialTeste;
using teste::TClienteTeste;

// Puts the kind in front of the text, so int 1 and real 1.0 don't compare as equal, and a failed
// row prints readably. The array is indexed by the position of the alternative held in TValor, so
// both orders must match: a new alternative needs its name here, or the index runs past the end.
// No result gives "(nada)", distinct from the "vazio:" of an empty value.
std::string Descreve(const std::optional<TValor>& pValor) {
    if (!pValor) return "(nada)";
    static const char* const tipos[] = {"vazio", "bool", "int", "real", "texto", "datahora"};
    return std::string(tipos[pValor->index()]) + ":" + TextoDoValor(*pValor);
}

TPropriedade DoTipo(TTipoPropriedade pTipo, std::vector<std::string> pNomes = {}) {
    TPropriedade propriedade;
    propriedade.Nome = "P";
    propriedade.Tipo = pTipo;
    propriedade.NomesEnumeracao = std::move(pNomes);
    return propriedade;
}

TEST(PropriedadesTest, ValuesConvertToEachKindOrNotAtAll) {
    using T = TTipoPropriedade;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TValor data = TValorDataHora{EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)};
    struct Caso {
        TValor valor;
        TPropriedade propriedade;
        std::optional<TValor> esperado;
    };
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and the text "12.5" gives 13. An
    // enumeration takes a name in either case ("B" gives 1) or an ordinal as number or text; with
    // three names the range is 0 to 2, so 3 and -1 are refused, as is the fraction 1.5.
    const std::vector<Caso> casos = {
        {true, DoTipo(T::Booleano), true},
        {int64_t{0}, DoTipo(T::Booleano), false},
        {2.5, DoTipo(T::Booleano), true},
        {std::string("TRUE"), DoTipo(T::Booleano), true},
        {std::string(" false "), DoTipo(T::Booleano), false},
        {std::string("1"), DoTipo(T::Booleano), true},
        {std::string("sim"), DoTipo(T::Booleano), std::nullopt},
        {data, DoTipo(T::Booleano), std::nullopt},
        {TValor{}, DoTipo(T::Booleano), std::nullopt},

        {true, DoTipo(T::Inteiro), int64_t{1}},
        {2.5, DoTipo(T::Inteiro), int64_t{3}},
        {-2.5, DoTipo(T::Inteiro), int64_t{-3}},
        {std::string("42"), DoTipo(T::Inteiro), int64_t{42}},
        {std::string(" +5 "), DoTipo(T::Inteiro), int64_t{5}},
        {std::string("12.5"), DoTipo(T::Inteiro), int64_t{13}},
        {std::string("abc"), DoTipo(T::Inteiro), std::nullopt},
        {1e30, DoTipo(T::Inteiro), std::nullopt},
        {nan, DoTipo(T::Inteiro), std::nullopt},

        {std::string("1.5"), DoTipo(T::Real), 1.5},
        {std::string("1,5"), DoTipo(T::Real), std::nullopt},
        {std::string("inf"), DoTipo(T::Real), std::nullopt},
        {int64_t{3}, DoTipo(T::Real), 3.0},
        {TValor{TValorDataHora{2.25}}, DoTipo(T::Real), 2.25},

        {true, DoTipo(T::Texto), std::string("True")},
        {int64_t{-42}, DoTipo(T::Texto), std::string("-42")},
        {0.1, DoTipo(T::Texto), std::string("0.1")},
        {data, DoTipo(T::Texto), std::string("05/03/2024 14:07:09")},

        {45000.5, DoTipo(T::DataHora), TValorDataHora{45000.5}},
        {int64_t{2}, DoTipo(T::DataHora), TValorDataHora{2}},
        {std::string("01/01/2024"), DoTipo(T::DataHora), std::nullopt},

        {std::string("B"), DoTipo(T::Enumeracao, {"a", "b", "c"}), int64_t{1}},
        {std::string("2"), DoTipo(T::Enumeracao, {"a", "b", "c"}), int64_t{2}},
        {int64_t{3}, DoTipo(T::Enumeracao, {"a", "b", "c"}), std::nullopt},
        {int64_t{-1}, DoTipo(T::Enumeracao, {"a", "b", "c"}), std::nullopt},
        {1.0, DoTipo(T::Enumeracao, {"a", "b", "c"}), int64_t{1}},
        {1.5, DoTipo(T::Enumeracao, {"a", "b", "c"}), std::nullopt},
        {std::string("z"), DoTipo(T::Enumeracao, {"a", "b", "c"}), std::nullopt},

        {std::string("x"), DoTipo(T::Objeto), std::nullopt},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        const auto obtido = ConverteValor(casos[i].valor, casos[i].propriedade);
        // The row number in the message counts from 0, across the blank lines between groups.
        EXPECT_EQ(Descreve(obtido), Descreve(casos[i].esperado)) << "caso " << i;
    }
}

TEST(PropriedadesTest, TableIsSortedIgnoringCaseAndMergesTheBaseTable) {
    std::vector<std::string> nomes;
    for (const auto& p : TClienteTeste::Tabela().Lista()) nomes.push_back(p.Nome);
    // "nome" is the probe for the order: in a plain byte comparison its small letter would sort it
    // after "Situacao".
    EXPECT_EQ(nomes, (std::vector<std::string>{"Apelido", "Ativo", "Cadastro", "Codigo", "Endereco",
                                               "EnderecoAnterior", "Idade", "nome", "Saldo", "Situacao"}));
    EXPECT_EQ(TClienteEspecialTeste::Tabela().Lista().size(), nomes.size() + 1);
    EXPECT_EQ(TClienteEspecialTeste::Tabela().Tipo(), typeid(TClienteEspecialTeste));
    ASSERT_NE(TClienteEspecialTeste::Tabela().Procura("NOME"), nullptr);
    EXPECT_EQ(TClienteEspecialTeste::Tabela().Procura("categoria")->Nome, "Categoria");
    EXPECT_EQ(TClienteTeste::Tabela().Procura("Categoria"), nullptr);

    // Tables are compared by address: an object must lead to the very table its class returns, not
    // to an equal copy.
    TObject simples;
    TClienteEspecialTeste especial;
    EXPECT_EQ(TabelaDe(&simples), nullptr);
    EXPECT_EQ(TabelaDe(nullptr), nullptr);
    EXPECT_EQ(TabelaDe(&especial), &TClienteEspecialTeste::Tabela());
}

TEST(PropriedadesTest, DefinePropriedadeWritesThroughMembersAndSetters) {
    TClienteEspecialTeste cliente;
    EXPECT_TRUE(DefinePropriedade(&cliente, "IDADE", std::string("41")));
    EXPECT_TRUE(DefinePropriedade(&cliente, "apelido", std::string("Zé")));
    EXPECT_TRUE(DefinePropriedade(&cliente, "Categoria", std::string("ouro")));
    EXPECT_FALSE(DefinePropriedade(&cliente, "Idade", int64_t{1} << 40));  // does not fit 32 bits
    EXPECT_FALSE(DefinePropriedade(&cliente, "Codigo", int64_t{9}));       // read-only
    // Still 41: the refused write just above left the earlier value in place.
    EXPECT_EQ(cliente.Idade, 41);
    // The "~" shows that the write went through the setter; storing straight into the field would
    // give "Zé".
    EXPECT_EQ(cliente.Apelido(), "~Zé");
    EXPECT_EQ(cliente.Categoria, "ouro");
    EXPECT_EQ(cliente.Codigo(), 0);
}

}  // namespace
}  // namespace tv
