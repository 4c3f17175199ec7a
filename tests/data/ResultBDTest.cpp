// TResult: the conversions the entity DAOs read columns with.
#include "data/model/ResultBD.h"

#include <gtest/gtest.h>

#include "data/model/Feriado.h"
#include "platform/Excecao.h"

namespace tv {
namespace {

TEST(ResultBDTest, ConversionsThroughTheValuesText) {
    const TDateTime dia = EncodeDate(2024, 3, 15);
    struct Caso {
        const char* nome;
        TValor valor;
        std::string texto;
        int32_t inteiro;
        double real;
        TDateTime data;
        TDateTime dataHora;
        bool booleano;
    };
    // Conversions go by the value's text, which explains the odd rows: "2.5" is no integer and
    // gives 0, not 2; 5000000000 exceeds 32 bits and gives 0, yet reads as a real. A date text
    // with a time gives 0 from AsDate, and 10:30:15.700 loses its 700 ms. Of the texts here only
    // "1", "S" and "True" count as true, in exactly that case.
    const std::vector<Caso> casos = {
        {"novo: texto vazio", std::string(), "", 0, 0, 0, 0, false},
        {"nulo", std::monostate{}, "", 0, 0, 0, 0, false},
        {"inteiro 1", int64_t{1}, "1", 1, 1, 0, 0, true},
        {"inteiro 0", int64_t{0}, "0", 0, 0, 0, 0, false},
        {"real 2.5 não é inteiro", 2.5, "2.5", 0, 2.5, 0, 0, false},
        {"S maiúsculo", std::string("S"), "S", 0, 0, 0, 0, true},
        {"s minúsculo", std::string("s"), "s", 0, 0, 0, 0, false},
        {"True", true, "True", 0, 0, 0, 0, true},
        {"true minúsculo", std::string("true"), "true", 0, 0, 0, 0, false},
        {"texto com número", std::string(" 42 "), " 42 ", 42, 42, 0, 0, false},
        {"inteiro além de 32 bits", int64_t{5000000000}, "5000000000", 0, 5e9, 0, 0, false},
        {"data à meia-noite", TValorDataHora{dia}, "15/03/2024", 0, 0, dia, dia, false},
        {"data com hora: AsDate 0", TValorDataHora{dia + EncodeTime(10, 30, 15, 0)}, "15/03/2024 10:30:15", 0, 0, 0,
         dia + EncodeTime(10, 30, 15, 0), false},
        {"fração de segundo se perde", TValorDataHora{dia + EncodeTime(10, 30, 15, 700)}, "15/03/2024 10:30:15", 0,
         0, 0, dia + EncodeTime(10, 30, 15, 0), false},
        {"hora sem dia", TValorDataHora{EncodeTime(8, 0, 0, 0)}, "08:00:00", 0, 0, 0, EncodeTime(8, 0, 0, 0),
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TResult r;
        r.SetData(c.valor);
        EXPECT_EQ(r.AsString(), c.texto);
        EXPECT_EQ(r.AsInteger(), c.inteiro);
        EXPECT_DOUBLE_EQ(r.AsFloat(), c.real);
        // TDateTime is a double counting days, so both sides are rounded to milliseconds before
        // comparing.
        EXPECT_EQ(DateTimeToMilliseconds(r.AsDate()), DateTimeToMilliseconds(c.data));
        EXPECT_EQ(DateTimeToMilliseconds(r.AsDateTime()), DateTimeToMilliseconds(c.dataHora));
        EXPECT_EQ(r.AsBoolean(), c.booleano);
    }
}

TEST(ResultBDTest, SetterWritesToTheTargetsPropertyAndSetDataDoesNot) {
    TFeriado feriado;
    TResult r;
    // Links the result to a property by name. From here on the typed setters, such as AsString
    // with an argument, also write to feriado.
    r.SetSource(&feriado, "Nome");
    r.SetData(std::string("ignorado"));
    EXPECT_EQ(feriado.Nome, "");
    r.AsString("Natal");
    EXPECT_EQ(feriado.Nome, "Natal");
    EXPECT_EQ(r.AsString(), "Natal");

    // An unknown property name is accepted here and raises only when a setter tries to write
    // through it.
    r.SetSource(&feriado, "Inexistente");
    EXPECT_THROW(r.AsInteger(3), Exception);
    EXPECT_EQ(r.AsInteger(), 3);  // stored before the write-through failed
}

}  // namespace
}  // namespace tv
