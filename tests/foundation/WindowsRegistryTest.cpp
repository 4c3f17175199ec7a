/*
 * Checks the registry class, whose keys and values live in a JSON file that the tests can also
 * read and overwrite directly. The fixture joins the shared instance with a test store built anew
 * for each test. Most checks run from tables of lambdas, and Erro turns a raised registry error
 * into text so that a row can compare it. Together they fix the rules callers rely on: strict
 * value types, exact error texts, one key behind several address forms, names that ignore case,
 * and a damaged store that is left as found.
 */
#include "foundation/WindowsRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

using teste::LeArquivo;
using teste::RegistroTeste;
// The root under which the tests expect keys to be written and found. Calls with the other roots
// are there to be refused or to find nothing.
constexpr TChaveRaiz HKLM = TChaveRaiz::HKEY_LOCAL_MACHINE;
// The key that the short address forms start from: a module name alone is looked up below it, and
// a value name alone lies directly in it.
const std::string Produto = "SOFTWARE\\QVX Zavevezodev";
const std::string Modulo = "Vandoro Tide Vault";
const std::string ChaveModuloRegistro = Produto + "\\" + Modulo;

// The message of the registry error an action raises ("" when none).
std::string Erro(const std::function<void()>& pAcao) {
    // Just ERegistryException is turned into text. An exception that is not of that type leaves
    // this function and fails the test.
    try {
        pAcao();
    } catch (const ERegistryException& E) {
        return E.what();
    }
    return "";
}

class WindowsRegistryTest : public ::testing::Test {
protected:
    // get() hands out one object for the whole process, so what differs from test to test is the
    // store held by registro, not this instance.
    const TWindowsRegistryUtil& reg = TWindowsRegistryUtil::get();
    RegistroTeste registro;
};

TEST_F(WindowsRegistryTest, EveryTypeRoundTrips) {
    // NaN differs from itself, so its row checks with isnan instead of comparing. JSON has no
    // number for NaN or infinity, so a store that wrote them as plain JSON numbers would lose
    // them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The whole part counts days and the fraction is the time of day: 18 of 24 hours is 0.75. That
    // fraction is exact in binary, so the rows below can compare with EXPECT_EQ.
    const TDateTime momento = EncodeDateTime(2025, 12, 14, 18, 0, 0, 0);  // 46005.75
    struct Caso {
        const char* nome;
        std::function<void(const std::string&)> grava;
        std::function<void(const std::string&)> confere;
    };
    // The first text of a row is both its label and the name of the value it writes, so the names
    // must differ. Some rows read with another type on purpose: an integer 7 reads as true, a
    // written true reads as 1, and an expandable text comes back with %TEMP% unexpanded.
    const std::vector<Caso> casos = {
        {"texto", [&](auto n) { reg.WriteString(Modulo, n, "Contábil \"C:\\x\" ✓"); },
         [&](auto n) { EXPECT_EQ(reg.ReadString(Modulo, n), "Contábil \"C:\\x\" ✓"); }},
        {"texto vazio", [&](auto n) { reg.WriteString(Modulo, n, ""); },
         [&](auto n) { EXPECT_EQ(reg.ReadString(Modulo, n), ""); }},
        {"expansível", [&](auto n) { reg.WriteExpandString(Modulo, n, "%TEMP%\\a"); },
         [&](auto n) { EXPECT_EQ(reg.ReadString(Modulo, n), "%TEMP%\\a"); }},
        {"inteiro", [&](auto n) { reg.WriteInteger(Modulo, n, -1); },
         [&](auto n) { EXPECT_EQ(reg.ReadInteger(Modulo, n), -1); }},
        {"inteiro mínimo", [&](auto n) { reg.WriteInteger(Modulo, n, std::numeric_limits<int32_t>::min()); },
         [&](auto n) { EXPECT_EQ(reg.ReadInteger(Modulo, n), std::numeric_limits<int32_t>::min()); }},
        {"inteiro lido como booleano", [&](auto n) { reg.WriteInteger(Modulo, n, 7); },
         [&](auto n) { EXPECT_TRUE(reg.ReadBool(Modulo, n)); }},
        {"verdadeiro", [&](auto n) { reg.WriteBool(Modulo, n, true); },
         [&](auto n) { EXPECT_EQ(reg.ReadInteger(Modulo, n), 1); }},
        {"falso", [&](auto n) { reg.WriteBool(Modulo, n, false); },
         [&](auto n) { EXPECT_FALSE(reg.ReadBool(Modulo, n)); }},
        {"moeda", [&](auto n) { reg.WriteCurrency(Modulo, n, std::numeric_limits<int64_t>::max()); },
         [&](auto n) { EXPECT_EQ(reg.ReadCurrency(Modulo, n), std::numeric_limits<int64_t>::max()); }},
        {"moeda em bytes", [&](auto n) { reg.WriteCurrency(Modulo, n, 123450000); },
         [&](auto n) {
             // A currency is kept as its 64-bit integer, lowest byte first: 123450000 is
             // 0x075BB290, hence 90 b2 5b 07 and four zero bytes. The next row goes the other way,
             // from eight raw bytes to the same amount.
             EXPECT_EQ(reg.ReadBinaryData(Modulo, n), (std::vector<uint8_t>{0x90, 0xb2, 0x5b, 0x07, 0, 0, 0, 0}));
         }},
        {"binário de 8 bytes como moeda", [&](auto n) { reg.WriteBinaryData(Modulo, n, {0x90, 0xb2, 0x5b, 0x07, 0, 0, 0, 0}); },
         [&](auto n) { EXPECT_EQ(reg.ReadCurrency(Modulo, n), 123450000); }},
        {"real", [&](auto n) { reg.WriteFloat(Modulo, n, 0.1 + 0.2); },
         [&](auto n) { EXPECT_EQ(reg.ReadFloat(Modulo, n), 0.1 + 0.2); }},
        {"real negativo", [&](auto n) { reg.WriteFloat(Modulo, n, -1.25); },
         [&](auto n) { EXPECT_EQ(reg.ReadFloat(Modulo, n), -1.25); }},
        {"real em bytes", [&](auto n) { reg.WriteFloat(Modulo, n, 1.0); },
         [&](auto n) {
             // The eight bytes of the double, lowest first: 1.0 is 0x3FF0000000000000, so f0 and
             // 3f come last.
             EXPECT_EQ(reg.ReadBinaryData(Modulo, n), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
         }},
        {"não é número", [&](auto n) { reg.WriteFloat(Modulo, n, nan); },
         [&](auto n) { EXPECT_TRUE(std::isnan(reg.ReadFloat(Modulo, n))); }},
        {"infinito", [&](auto n) { reg.WriteFloat(Modulo, n, -inf); },
         [&](auto n) { EXPECT_EQ(reg.ReadFloat(Modulo, n), -inf); }},
        {"data-hora", [&](auto n) { reg.WriteDateTime(Modulo, n, momento); },
         [&](auto n) { EXPECT_EQ(reg.ReadDateTime(Modulo, n), momento); }},
        {"data só com os dias", [&](auto n) { reg.WriteDate(Modulo, n, momento); },
         [&](auto n) { EXPECT_EQ(reg.ReadDate(Modulo, n), 46005.0); }},
        {"hora só com a fração", [&](auto n) { reg.WriteTime(Modulo, n, momento); },
         [&](auto n) { EXPECT_EQ(reg.ReadTime(Modulo, n), 0.75); }},
        {"data de real", [&](auto n) { reg.WriteFloat(Modulo, n, -2.5); },
         [&](auto n) {
             // A negative date is cut towards zero and its time is the fraction without the sign:
             // -2.5 gives day -2 and time 0.5, not day -3.
             EXPECT_EQ(reg.ReadDate(Modulo, n), -2.0);
             EXPECT_EQ(reg.ReadTime(Modulo, n), 0.5);
         }},
        {"binário", [&](auto n) { reg.WriteBinaryData(Modulo, n, {0, 1, 0xfe, 0xff}); },
         [&](auto n) { EXPECT_EQ(reg.ReadBinaryData(Modulo, n), (std::vector<uint8_t>{0, 1, 0xfe, 0xff})); }},
        {"binário vazio", [&](auto n) { reg.WriteBinaryData(Modulo, n, {}); },
         [&](auto n) { EXPECT_TRUE(reg.ReadBinaryData(Modulo, n).empty()); }},
    };
    // All rows are written before the first is checked, so a write that disturbs an earlier value
    // shows up as well.
    for (const auto& caso : casos) caso.grava(caso.nome);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.confere(caso.nome);
    }
}

TEST_F(WindowsRegistryTest, ValueOfAnotherTypeFailsToRead) {
    // The text "1" looks like a number, yet reading it as an integer or a boolean must fail: the
    // stored type decides, not the content.
    reg.WriteString("Texto", "1");
    reg.WriteExpandString("Expansivel", "1");
    reg.WriteInteger("Inteiro", 1);
    reg.WriteCurrency("Moeda", 1);
    reg.WriteFloat("Real", 1);
    // Four bytes are the size of an integer but are not read as one, and they are too short for a
    // currency or a time, which take eight.
    reg.WriteBinaryData("Quatro", {1, 2, 3, 4});
    // Size alone is not enough either: a currency and a real both fill eight bytes, yet neither
    // can be read as the other.
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"Texto", [&] { reg.ReadInteger("Texto"); }},
        {"Texto", [&] { reg.ReadBool("Texto"); }},
        {"Texto", [&] { reg.ReadBinaryData("Texto"); }},
        {"Expansivel", [&] { reg.ReadFloat("Expansivel"); }},
        {"Inteiro", [&] { reg.ReadString("Inteiro"); }},
        {"Inteiro", [&] { reg.ReadBinaryData("Inteiro"); }},
        {"Inteiro", [&] { reg.ReadCurrency("Inteiro"); }},
        {"Moeda", [&] { reg.ReadFloat("Moeda"); }},
        {"Moeda", [&] { reg.ReadInteger("Moeda"); }},
        {"Real", [&] { reg.ReadCurrency("Real"); }},
        {"Real", [&] { reg.ReadDateTime("Real"); reg.ReadString("Real"); }},
        {"Quatro", [&] { reg.ReadTime("Quatro"); }},
        {"Quatro", [&] { reg.ReadCurrency("Quatro"); }},
        {"Quatro", [&] { reg.ReadInteger("Quatro"); }},
    };
    for (const auto& [nome, leitura] : casos) {
        SCOPED_TRACE(nome);
        // The message names the value and the full key. These calls give just a value name, so the
        // key is the product's own, without a final separator.
        EXPECT_EQ(Erro(leitura), "Tipo de dado inválido para o valor \"" + std::string(nome) +
                                     "\" na chave \"SOFTWARE\\QVX Zavevezodev\".");
    }
}

TEST_F(WindowsRegistryTest, ErrorsCarryTheFixedTextsAndTheComposedKey) {
    // Three texts are told apart: a key that cannot be opened for reading, a value missing from an
    // existing key, and a key that cannot be created or opened for writing. Short forms show the
    // key with the product path in front; calls with a root show the key as given, without the
    // root. Parts such as "..", an empty part between two separators, an empty key and a foreign
    // root are refused.
    const std::vector<std::pair<std::function<void()>, std::string>> casos = {
        {[&] { reg.ReadString("Ausente", "CaminhoBD"); },
         "A chave \"SOFTWARE\\QVX Zavevezodev\\Ausente\" não pôde ser aberta."},
        {[&] { reg.ReadInteger(TChaveRaiz::HKEY_CURRENT_USER, "Software", "X"); },
         "A chave \"Software\" não pôde ser aberta."},
        {[&] { reg.ReadBool(HKLM, "SOFTWARE\\..\\x", "X"); }, "A chave \"SOFTWARE\\..\\x\" não pôde ser aberta."},
        {[&] { reg.ReadString(Modulo, "Nada"); },
         "O valor \"Nada\" não existe na chave \"SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\"."},
        {[&] { reg.ReadString("Vandoro Tide Vault\\DEFINICOES", "senhapadraobdX"); },
         "O valor \"senhapadraobdX\" não existe na chave "
         "\"SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\DEFINICOES\"."},
        {[&] { reg.WriteString("..", "V", "x"); }, "A chave \"SOFTWARE\\QVX Zavevezodev\\..\" não pôde ser criada/aberta."},
        {[&] { reg.WriteString("A\\\\B", "V", "x"); },
         "A chave \"SOFTWARE\\QVX Zavevezodev\\A\\\\B\" não pôde ser criada/aberta."},
        {[&] { reg.WriteInteger(TChaveRaiz::HKEY_USERS, "S-1", "V", 1); }, "A chave \"S-1\" não pôde ser criada/aberta."},
        {[&] { reg.WriteString(HKLM, "", "V", "x"); }, "A chave \"\" não pôde ser criada/aberta."},
    };
    for (const auto& [acao, texto] : casos) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(Erro(acao), texto);
    }
    // The existence check answers false for a malformed or absent key, where reads and writes
    // raise an error.
    EXPECT_FALSE(reg.KeyExists(".."));
    EXPECT_FALSE(reg.KeyExists("Ausente"));

    // A text JSON cannot carry is refused before anything is written.
    const std::string antes = LeArquivo(registro.Caminho());
    // The byte e1 followed by "bil" is not valid UTF-8. The literal is split because b is a hex
    // digit: joined, the compiler would take it as part of the escape.
    EXPECT_THROW(reg.WriteString(Modulo, "Latin-1", "Cont\xe1" "bil"), Exception);
    EXPECT_EQ(LeArquivo(registro.Caminho()), antes);
}

TEST_F(WindowsRegistryTest, EveryAddressFormReachesTheSameKey) {
    // Forms A to D name the same key with fewer and fewer arguments, down to the module name
    // alone. Each row writes a value named after its form, with that name as content, so a value
    // that went to another key is missed by name below.
    const std::vector<std::pair<const char*, std::function<void(const char*)>>> escritas = {
        {"A", [&](auto n) { reg.WriteString(HKLM, Produto, Modulo, n, n); }},
        {"A com separador final", [&](auto n) { reg.WriteString(HKLM, Produto + "\\", Modulo, n, n); }},
        {"B", [&](auto n) { reg.WriteString(HKLM, ChaveModuloRegistro, n, n); }},
        {"B com separadores nas pontas", [&](auto n) { reg.WriteString(HKLM, "\\" + ChaveModuloRegistro + "\\", n, n); }},
        {"C", [&](auto n) { reg.WriteString(Produto, Modulo, n, n); }},
        {"C com separador final", [&](auto n) { reg.WriteString(Produto + "\\", Modulo, n, n); }},
        {"D", [&](auto n) { reg.WriteString(Modulo, n, n); }},
        {"D em outra grafia", [&](auto n) { reg.WriteString("VANDORO tide vault", n, n); }},
    };
    for (const auto& [forma, escreve] : escritas) escreve(forma);
    reg.WriteString("E", "E");
    // What one form wrote is read back through all four, so the forms must agree in both
    // directions, not just each with itself.
    for (const auto& [forma, _] : escritas) {
        SCOPED_TRACE(forma);
        EXPECT_EQ(reg.ReadString(HKLM, Produto, Modulo, forma), forma);
        EXPECT_EQ(reg.ReadString(HKLM, ChaveModuloRegistro, forma), forma);
        EXPECT_EQ(reg.ReadString(Produto + "\\", Modulo, forma), forma);
        EXPECT_EQ(reg.ReadString(Modulo, forma), forma);
        EXPECT_TRUE(reg.ValueExists(Modulo, forma));
    }
    EXPECT_EQ(reg.ReadString(HKLM, Produto, "E"), "E");
    EXPECT_TRUE(reg.ValueExists("E"));
    EXPECT_TRUE(reg.KeyExists(HKLM, ChaveModuloRegistro));
    EXPECT_TRUE(reg.KeyExists(Produto, Modulo));
    EXPECT_TRUE(reg.KeyExists(Modulo));
    // The same path under another root is a different key and does not exist.
    EXPECT_FALSE(reg.KeyExists(TChaveRaiz::HKEY_CURRENT_USER, ChaveModuloRegistro));
    EXPECT_FALSE(reg.ValueExists(TChaveRaiz::HKEY_CURRENT_USER, ChaveModuloRegistro, "D"));

    // One key for all the forms, spelt as first written, plus the defaults' key.
    const auto arquivo = nlohmann::ordered_json::parse(LeArquivo(registro.Caminho()));
    std::vector<std::string> chaves;
    for (const auto& [nome, valores] : arquivo.items()) chaves.push_back(nome);
    // The list is in file order: the defaults' key was there first, the module's key came with the
    // first write, and the product's key with value E. The row spelt "VANDORO tide vault" must add
    // no fourth entry.
    EXPECT_EQ(chaves, (std::vector<std::string>{ChaveModuloRegistro + "\\Definicoes", ChaveModuloRegistro, Produto}));
    // One value for each row of the table; E is not counted here, as it lies in the product's key.
    EXPECT_EQ(arquivo.at(ChaveModuloRegistro).size(), escritas.size());
}

TEST_F(WindowsRegistryTest, DeleteValueAnswersTrueAlsoForAnAbsentValueOrKey) {
    reg.WriteString(Modulo, "CaminhoBD", "/dados/banco.fdb");
    EXPECT_TRUE(reg.DeleteValue(Modulo, "CaminhoBD"));
    EXPECT_FALSE(reg.ValueExists(Modulo, "CaminhoBD"));
    // Removing its last value does not remove the key.
    EXPECT_TRUE(reg.KeyExists(Modulo));
    EXPECT_TRUE(reg.DeleteValue(Modulo, "CaminhoBD"));
    EXPECT_TRUE(reg.DeleteValue(HKLM, Produto, "Nova", "Nada"));  // opening for writing creates the key
    EXPECT_TRUE(reg.KeyExists(Produto, "Nova"));
    // False is left for a key that cannot be opened for writing, here one under a foreign root and
    // one with ".." in its path. Unlike a write, the deletion raises no error for them.
    EXPECT_FALSE(reg.DeleteValue(TChaveRaiz::HKEY_CURRENT_CONFIG, "System", "Nada"));
    EXPECT_FALSE(reg.DeleteValue("A\\..", "Nada"));
}

TEST_F(WindowsRegistryTest, CreateAndDeleteKeys) {
    // One call creates a path of two levels, and the parent "Novo" then exists as well. Creating a
    // key that is already there, in any case, also answers true.
    EXPECT_TRUE(reg.CreateKey(HKLM, Produto, "Novo\\Filho"));
    EXPECT_TRUE(reg.CreateKey("novo"));  // already there
    EXPECT_TRUE(reg.KeyExists("Novo"));
    // A new key starts without a default value, the one with the empty name.
    EXPECT_FALSE(reg.ValueExists("Novo\\Filho", ""));
    // A write creates the key it needs, which gives the next deletion a subtree to remove.
    reg.WriteInteger("Novo\\Filho\\Neto", "N", 1);

    // Deleting a key takes its subkeys along and ignores case in the path.
    EXPECT_TRUE(reg.DeleteKey(Produto, "NOVO\\filho"));
    EXPECT_FALSE(reg.KeyExists("Novo\\Filho\\Neto"));
    EXPECT_TRUE(reg.KeyExists("Novo"));  // the parent stays
    // A second deletion of the same key answers false, whereas DeleteValue answers true for
    // something already gone.
    EXPECT_FALSE(reg.DeleteKey(HKLM, Produto, "Novo\\Filho"));
    EXPECT_TRUE(reg.DeleteKey(HKLM, Produto + "\\Novo"));

    EXPECT_FALSE(reg.CreateKey(TChaveRaiz::HKEY_CLASSES_ROOT, ".txt"));
    EXPECT_FALSE(reg.CreateKey(HKLM, ""));  // the root itself is not a key
    EXPECT_FALSE(reg.CreateKey("A\\.\\B"));
    EXPECT_FALSE(reg.DeleteKey(".."));
    // The refused deletions and the removal of "Novo" must leave the neighbouring keys alone.
    EXPECT_TRUE(reg.KeyExists(Modulo + "\\Definicoes"));
}

TEST_F(WindowsRegistryTest, InvalidStoreRaisesFromEveryOperationAndIsNotOverwritten) {
    // The text breaks off in the middle of an object, so it cannot be parsed as JSON.
    teste::EscreveArquivo(registro.Caminho(), "{\"K\": ");
    // The existence checks and deletions are listed too: elsewhere they answer false, but here
    // that would pass off an unreadable store as one without the key.
    const std::vector<std::function<void()>> casos = {
        [&] { reg.KeyExists(Modulo); },
        [&] { reg.ValueExists(Modulo, "CaminhoBD"); },
        [&] { reg.ReadString(Modulo, "CaminhoBD"); },
        [&] { reg.WriteString(Modulo, "CaminhoBD", "x"); },
        [&] { reg.CreateKey(Modulo); },
        [&] { reg.DeleteKey(Modulo); },
        [&] { reg.DeleteValue(Modulo, "CaminhoBD"); },
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(casos[i](), EInOutError);
    }
    // Had a write or a key creation started from an empty store instead of raising, the file would
    // now hold just the new data and the old content would be lost.
    EXPECT_EQ(LeArquivo(registro.Caminho()), "{\"K\": ");
}

TEST_F(WindowsRegistryTest, SharedInstanceIsCreatedOnce) {
    // The vector has its full size before the threads start and each thread fills its own slot, so
    // no lock is needed. The index is captured by value because the loop goes on changing it.
    std::vector<const TWindowsRegistryUtil*> vistos(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < vistos.size(); ++i) threads.emplace_back([&, i] { vistos[i] = &TWindowsRegistryUtil::get(); });
    // Joining comes before the comparison: until then a slot may still be null or in the middle of
    // being written.
    for (auto& t : threads) t.join();
    for (const auto* visto : vistos) EXPECT_EQ(visto, &reg);
}

TEST_F(WindowsRegistryTest, DefaultSettingsAreInTheTestStore) {
    EXPECT_EQ(reg.ReadString(Modulo + "\\Definicoes", "UsuarioPadraoBD"), "SYSDBA");
    // For the password just its presence is checked, while the user name and the alternative key
    // are compared by content. These defaults are the entries that the key list of the address
    // form test expects first in the file.
    EXPECT_TRUE(reg.ValueExists(Modulo + "\\Definicoes", "SenhaPadraoBD"));
    EXPECT_EQ(reg.ReadString(Modulo + "\\Definicoes", "ChaveRegistroAlternativa"), "Vandoro");
}

}  // namespace
}  // namespace tv
