/*
 * Exercises a registry store kept as one JSON file: reading it into a TConteudoRegistro, changing
 * it through Altera and merging defaults with MesclaAusentes. The fixture makes a new
 * TRegistroArquivo for each call on the same path, so what one call sees of another has passed
 * through the disk. Around that path the tests set up damaged text, FIFOs, folders, links, a file
 * size limit and rival writers, then look at both the answer and what is left in the folder. Rules
 * on keys and names that need no file are checked on a TConteudoRegistro in memory.
 */
#include "platform/RegistroArquivo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "platform/Excecao.h"
#include "support/MensagemDaRecusa.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::LeArquivo;
using teste::PastaTemporaria;
using Json = nlohmann::ordered_json;

const std::string Chave = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault";

// Hidden names are listed too, so comparing the result with an exact set also finds a forgotten
// temporary or lock file. The set makes the comparison independent of the order in which the
// folder gives its entries.
std::set<std::string> Arquivos(const std::string& pPasta) {
    std::set<std::string> nomes;
    for (const auto& e : std::filesystem::directory_iterator(pPasta)) nomes.insert(e.path().filename().string());
    return nomes;
}

// GoogleTest builds a fixture object for each test, so each starts with its own folder. The etc
// folder isn't there at first: tests that plant a file by hand create it, the others leave that to
// the first write.
class RegistroArquivoTest : public ::testing::Test {
protected:
    std::string Caminho() const { return pasta / "etc/registry.json"; }
    TRegistroArquivo Registro() const { return TRegistroArquivo(Caminho()); }
    // Stores one value per call, so a series of calls reads and rewrites the file each time. An
    // exception from reading or writing passes through to the caller, which the refusal tests
    // count on.
    void Grava(const std::string& pChave, const std::string& pNome, const TValorRegistro& pValor) {
        Registro().Altera([&](TConteudoRegistro& c) {
            c.GravaValor(pChave, pNome, pValor);
            return true;
        });
    }
    PastaTemporaria pasta;
};

TEST_F(RegistroArquivoTest, EveryValueFormRoundTripsThroughTheDocumentedJson) {
    std::vector<uint8_t> todos;
    std::string hexTodos;
    for (int i = 0; i < 256; ++i) {
        // Each byte becomes two small hex digits, high half first: 175 is 10 and 15, so "af".
        // Going through all 256 values catches sign errors from 128 up and lost leading zeros
        // below 16.
        todos.push_back(static_cast<uint8_t>(i));
        hexTodos += "0123456789abcdef"[i >> 4];
        hexTodos += "0123456789abcdef"[i & 15];
    }
    struct Caso {
        std::string nome;
        TValorRegistro valor;
        Json json;
    };
    // Holds the edges of each form: the empty text, the empty name, no bytes at all, the largest
    // 32-bit signed integer, the lowest 64-bit one and the smallest positive double. The lowest
    // 64-bit integer is written as a subtraction because 9223372036854775808 doesn't fit a signed
    // literal. A braced list of name and value pairs becomes a JSON object, not an array.
    const std::vector<Caso> casos = {
        {"Texto", TValorRegistro::DeTexto("C:\\Banco\\Contábil \"x\""), "C:\\Banco\\Contábil \"x\""},
        {"Vazio", TValorRegistro::DeTexto(""), ""},
        {"Inteiro", TValorRegistro::DeDWord(-7), -7},
        {"Maximo", TValorRegistro::DeDWord(2147483647), 2147483647},
        {"Expansivel", TValorRegistro::DeTextoExpansivel("%TEMP%\\x"), {{"type", "expand"}, {"value", "%TEMP%\\x"}}},
        {"Binario", TValorRegistro::DeBinario({0x00, 0xff, 0x10}), {{"type", "binary"}, {"hex", "00ff10"}}},
        {"BinarioVazio", TValorRegistro::DeBinario({}), {{"type", "binary"}, {"hex", ""}}},
        {"Todos", TValorRegistro::DeBinario(todos), {{"type", "binary"}, {"hex", hexTodos}}},
        {"Moeda", TValorRegistro::DeCurrency(-9223372036854775807LL - 1),
         {{"type", "currency"}, {"value", -9223372036854775807LL - 1}}},
        {"Real", TValorRegistro::DeReal(46005.123456789012), {{"type", "float"}, {"value", 46005.123456789012}}},
        {"Minimo", TValorRegistro::DeReal(4.9e-324), {{"type", "float"}, {"value", 4.9e-324}}},
        {"", TValorRegistro::DeTexto("valor padrão da chave"), "valor padrão da chave"},
    };
    // Each value is added by a write of its own, so the earlier ones are read and written again
    // many times; a form that drifts a little on each pass would show.
    for (const auto& caso : casos) Grava(Chave, caso.nome, caso.valor);

    const Json arquivo = Json::parse(LeArquivo(Caminho()));
    // The full path is a single member of the top object: the parent keys get no entries of their
    // own.
    ASSERT_EQ(arquivo.size(), 1u);
    const TConteudoRegistro relido = Registro().Le();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The JSON and the value read back are checked apart, since a mistake made alike in
        // writing and reading would cancel out in a round trip.
        EXPECT_EQ(arquivo.at(Chave).at(caso.nome), caso.json);
        const TValorRegistro* valor = relido.Valor(Chave, caso.nome);
        ASSERT_NE(valor, nullptr);
        EXPECT_EQ(*valor, caso.valor);
    }
}

TEST_F(RegistroArquivoTest, HandWrittenFormsAreRead) {
    std::filesystem::create_directories(pasta / "etc");
    EscreveArquivo(Caminho(), R"({"A\\B": {"Sem": 4294967295, "Hex": {"type": "binary", "hex": "0A0b"},
                                           "Real": {"type": "float", "value": 3}}})");
    const TConteudoRegistro c = Registro().Le();
    // The number stays 4294967295 and doesn't turn into -1: a hand-written integer may use the
    // unsigned 32-bit range. The other two values show that hex digits are taken in either case
    // and that a float may be written without a decimal point.
    EXPECT_EQ(c.Valor("a\\b", "sem")->Inteiro, 4294967295LL);
    EXPECT_EQ(c.Valor("A\\B", "Hex")->Bytes, (std::vector<uint8_t>{0x0a, 0x0b}));
    EXPECT_EQ(c.Valor("A\\B", "Real")->Real, 3.0);
}

TEST_F(RegistroArquivoTest, MissingFileIsAnEmptyStoreAndReadingCreatesNothing) {
    EXPECT_TRUE(Registro().Le().Vazio());
    EXPECT_FALSE(std::filesystem::exists(pasta / "etc"));
}

// The store holds keys and passwords, and a refusal reaches the log through
// its callers: a file damaged at a value is refused without quoting what was
// read there.
const std::string Segredo = "00112233445566778899AABBCCDDEEFF";

TEST_F(RegistroArquivoTest, InvalidFileIsRefusedAndNeverOverwritten) {
    // The column in the second case follows from this prefix: 16 characters here, one quote and
    // the 32 digits of Segredo make 49, so the end of the text is met at column 50. Changing the
    // prefix or Segredo moves that number.
    const std::string valor = R"({"K": {"Chave": )";
    // Pairs a damaged text with a piece of the message it must cause. Integers are accepted from
    // -2147483648 to 4294967295, and the two integer cases lie one step outside. Names that differ
    // only in case and names repeated exactly are both refused, with different messages. An object
    // with a known type is still refused for an odd count of hex digits, a value of the wrong JSON
    // kind or an extra member.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"{", "JSON mal formado"},
        {valor + "\"" + Segredo, "JSON mal formado ([json.exception.parse_error.101] parse error at line 1, column 50: "
                                 "syntax error while parsing value - invalid string: missing closing quote)"},
        {valor + "\"" + Segredo + "\n\"}}", "control character"},
        {valor + "\"" + Segredo + "\\q\"}}", "forbidden character after backslash)"},
        {valor + "1" + std::string(400, '0') + "." + Segredo.substr(0, 2) + "}}", "number overflow)"},
        {"[1]", "o conteúdo não é um objeto JSON"},
        {R"({"A": 1})", "a chave \"A\" não é um objeto JSON"},
        {R"({"A\\..\\B": {}})", "\"A\\..\\B\" não é um caminho de chave válido"},
        {R"({"A\\\\B": {}})", "\"A\\\\B\" não é um caminho de chave válido"},
        {R"({"Chave": {}, "CHAVE": {}})", "a chave \"CHAVE\" aparece mais de uma vez"},
        {R"({"Chave": {}, "Chave": {}})", "o nome \"Chave\" aparece mais de uma vez"},
        {R"({"K": {"Valor": 1, "VALOR": 2}})", "o valor \"VALOR\" aparece mais de uma vez na chave \"K\""},
        {R"({"K": {"V": 4294967296}})", "o valor \"V\" da chave \"K\" não tem uma forma conhecida"},
        {R"({"K": {"V": -2147483649}})", "o valor \"V\" da chave \"K\" não tem uma forma conhecida"},
        {R"({"K": {"V": true}})", "o valor \"V\" da chave \"K\" não tem uma forma conhecida"},
        {R"({"K": {"V": 1.5}})", "o valor \"V\" da chave \"K\" não tem uma forma conhecida"},
        {R"({"K": {"V": {"type": "binary", "hex": "abc"}}})", "o valor \"V\" da chave \"K\" não tem"},
        {R"({"K": {"V": {"type": "binary", "hex": "zz"}}})", "o valor \"V\" da chave \"K\" não tem"},
        {R"({"K": {"V": {"type": "float", "value": "1"}}})", "o valor \"V\" da chave \"K\" não tem"},
        {R"({"K": {"V": {"type": "currency", "value": 1.5}}})", "o valor \"V\" da chave \"K\" não tem"},
        {R"({"K": {"V": {"type": "expand", "value": "x", "extra": 1}}})", "o valor \"V\" da chave \"K\" não tem"},
        {R"({"K": {"V": {"type": "dword", "value": 1}}})", "o valor \"V\" da chave \"K\" não tem"},
    };
    std::filesystem::create_directories(pasta / "etc");
    for (const auto& [texto, motivo] : casos) {
        SCOPED_TRACE(texto);
        EscreveArquivo(Caminho(), texto);
        try {
            Registro().Le();
            ADD_FAILURE() << "accepted";
        } catch (const EInOutError& E) {
            const std::string esperado = "O arquivo de registro \"" + Caminho() + "\" é inválido: ";
            EXPECT_EQ(std::string(E.what()).substr(0, esperado.size()), esperado);
            EXPECT_NE(std::string(E.what()).find(motivo), std::string::npos) << E.what();
            // Eight digits are enough to find even a partly quoted secret. The run of 40 zeros
            // does the same for the overflowing number, whose text holds 400 of them.
            EXPECT_EQ(std::string(E.what()).find(Segredo.substr(0, 8)), std::string::npos) << E.what();
            EXPECT_EQ(std::string(E.what()).find(std::string(40, '0')), std::string::npos) << E.what();
        }
        // A write has to read the store first, so it must stop at the same damage. Starting afresh
        // from an empty store instead would wipe out values that an operator could still rescue by
        // hand.
        EXPECT_THROW(Grava("K", "Novo", TValorRegistro::DeTexto("x")), EInOutError);
        EXPECT_EQ(LeArquivo(Caminho()), texto);
    }
}

// Every operation of the service reads the store: a FIFO at its path (with
// or without a writer) or a folder there is refused at once, never waited
// on, and left as it is.
TEST_F(RegistroArquivoTest, StoreThatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A writer that has sent a whole store and keeps the FIFO open.
    int escritor = -1;
    // The message of pOperacao's refusal; one held on the FIFO fails the
    // test once its writers came and went.
    const auto recusa = [&](const std::function<void()>& pOperacao) {
        // The operation runs on its own thread because opening or reading a FIFO can block for
        // good. Capturing by reference is fine here: each way out of the lambda first waits for
        // that thread to end.
        auto execucao = std::async(std::launch::async, [&] { return teste::MensagemDaRecusa(pOperacao); });
        // A failure report alone wouldn't do, because the destructor of a future from std::async
        // waits for its thread and the test would hang. Opening and closing a writer releases a
        // reader stuck in open; closing escritor as well lets a stuck read meet the end of the
        // file. O_NONBLOCK keeps this open from blocking in turn when nobody is reading.
        if (execucao.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ::close(::open(Caminho().c_str(), O_WRONLY | O_NONBLOCK));
            if (escritor >= 0) ::close(escritor);
            // Marks the descriptor as closed, so the close at the end of the loop skips it; by
            // then the same number could belong to another file.
            escritor = -1;
            execucao.wait();
            ADD_FAILURE() << "a operação ficou presa";
        }
        return execucao.get();
    };
    std::filesystem::create_directories(pasta / "etc");
    for (const std::string caso : {"fifo", "fifo com escritor", "pasta"}) {
        SCOPED_TRACE(caso);
        std::filesystem::remove_all(Caminho());
        if (caso == "pasta")
            std::filesystem::create_directory(Caminho());
        else
            ASSERT_EQ(::mkfifo(Caminho().c_str(), 0600), 0);
        if (caso == "fifo com escritor") {
            // A non-blocking open for writing fails while no reader holds the FIFO, so a reader is
            // opened first and closed after the write. The two bytes stay in the pipe as long as
            // escritor is open: a complete store can be read there, yet its end never comes.
            const int leitor = ::open(Caminho().c_str(), O_RDONLY | O_NONBLOCK);
            escritor = ::open(Caminho().c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_EQ(::write(escritor, "{}", 2), 2);
            ::close(leitor);
        }
        const std::string motivo = "Não foi possível ler o arquivo de registro \"" + Caminho() + "\": ";
        // rfind with start 0 can match at the very beginning alone, so a result of 0 means that
        // the message starts with this text. The write is expected to fail with the reading
        // message too, as it gets no further than that step.
        EXPECT_EQ(recusa([&] { Registro().Le(); }).rfind(motivo, 0), 0u);
        EXPECT_EQ(recusa([&] { Grava("K", "Novo", TValorRegistro::DeTexto("x")); }).rfind(motivo, 0), 0u);
        struct stat estado {};
        ASSERT_EQ(::lstat(Caminho().c_str(), &estado), 0);
        EXPECT_EQ(caso == "pasta", S_ISDIR(estado.st_mode));
        if (escritor >= 0) ::close(escritor);
        escritor = -1;
    }
}

// An operator who keeps the store elsewhere puts a link at its path: every
// write goes to the file the link names (the link stays, the file is kept
// current, the lock sits beside it so writers through either name share it);
// a link to nothing yet has its file made; a loop is refused with nothing
// written.
TEST_F(RegistroArquivoTest, LinkAtTheStorePathIsFollowedAndStaysALink) {
    namespace fs = std::filesystem;
    struct Caso {
        std::string nome;
        std::function<std::string()> planta;  // makes the link(s), answers the file they name
    };
    const std::string alvo = pasta / "dados/registry.json";
    // A relative link counts from the folder that holds it. In the chain, "../dados/meio.json"
    // starts from etc, but "registry.json" starts from dados; taken from etc, it would name the
    // first link again and make a loop. In the last case even the folder of the named file is
    // absent, so the write has to make both.
    const std::vector<Caso> casos = {
        {"link absoluto",
         [&] {
             fs::create_directories(pasta / "dados");
             EscreveArquivo(alvo, R"({"K": {"Antigo": "a"}})");
             fs::create_symlink(alvo, Caminho());
             return alvo;
         }},
        {"cadeia de links relativos",
         [&] {
             fs::create_directories(pasta / "dados");
             EscreveArquivo(alvo, R"({"K": {"Antigo": "a"}})");
             fs::create_symlink("registry.json", pasta / "dados/meio.json");
             fs::create_symlink("../dados/meio.json", Caminho());
             return alvo;
         }},
        {"link para um arquivo ainda ausente",
         [&] {
             fs::create_symlink(pasta / "novo/registry.json", Caminho());
             return std::string(pasta / "novo/registry.json");
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // remove_all deletes a link itself and doesn't follow it, so the folders holding the files
        // are cleared separately.
        fs::remove_all(pasta / "etc");
        fs::remove_all(pasta / "dados");
        fs::remove_all(pasta / "novo");
        fs::create_directories(pasta / "etc");
        const std::string arquivo = caso.planta();

        // The writes switch between the two names, so each must build on what the one before left.
        // Had the first replaced the link with a file, the second would go elsewhere and the name
        // PeloLink would be missing below.
        Grava(Chave, "PeloLink", TValorRegistro::DeTexto("1"));
        TRegistroArquivo(arquivo).Altera([](TConteudoRegistro& c) {
            c.GravaValor(Chave, "PeloArquivo", TValorRegistro::DeTexto("2"));
            return true;
        });
        Grava(Chave, "PeloLinkDeNovo", TValorRegistro::DeTexto("3"));

        EXPECT_TRUE(fs::is_symlink(Caminho()));
        // symlink_status looks at the path itself, so a link put in place of the named file would
        // fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(arquivo)));
        const TConteudoRegistro lido = TRegistroArquivo(arquivo).Le();
        for (const char* nome : {"PeloLink", "PeloArquivo", "PeloLinkDeNovo"}) {
            ASSERT_NE(lido.Valor(Chave, nome), nullptr) << nome;
        }
        // Comparing the whole text covers the value Antigo as well, which the list of names above
        // leaves out.
        EXPECT_EQ(Registro().Le().ParaTexto(), lido.ParaTexto());
        struct stat info {};
        ASSERT_EQ(::stat(arquivo.c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permissions with the special bits above
        // them, so none of those may be set either.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        const std::string pastaAlvo = fs::path(arquivo).parent_path();
        EXPECT_TRUE(fs::exists(arquivo + ".lock"));
        EXPECT_FALSE(fs::exists(Caminho() + ".lock")) << "one lock, beside the file written";
        // Both folders are searched, because a temporary file could be left beside the link as
        // well as beside the file it names. They are recognised by their leading dot.
        for (const std::string& pastaVista : {std::string(pasta / "etc"), pastaAlvo})
            for (const auto& e : fs::directory_iterator(pastaVista))
                EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
    }

    fs::remove_all(pasta / "etc");
    fs::create_directories(pasta / "etc");
    // registry.json leads to a.json, a.json to b.json and b.json back to a.json, so following the
    // links never reaches a file.
    fs::create_symlink("b.json", pasta / "etc/a.json");
    fs::create_symlink("a.json", pasta / "etc/b.json");
    fs::create_symlink("a.json", Caminho());
    try {
        Grava(Chave, "Laco", TValorRegistro::DeTexto("x"));
        ADD_FAILURE() << "written through a loop of links";
    } catch (const EInOutError& E) {
        EXPECT_EQ(std::string(E.what()).rfind("Não foi possível ", 0), 0u) << E.what();
    }
    // The exact set also rules out a lock file: the refusal has to come before anything is
    // created.
    EXPECT_EQ(Arquivos(pasta / "etc"), (std::set<std::string>{"a.json", "b.json", "registry.json"}));
    EXPECT_TRUE(fs::is_symlink(Caminho()));
}

TEST_F(RegistroArquivoTest, KeyPathsAreNormalisedOrRejected) {
    // One backslash is dropped at each end and no more: "\A\B\" becomes "A\B", while two at an end
    // leave an empty part and are refused. "." and ".." are refused just as whole parts between
    // backslashes. A slash doesn't separate, so "B/../.." is an ordinary name. The NUL case passes
    // its length, or the text would end at "A".
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"A\\B", "A\\B"},
        {"\\A\\B\\", "A\\B"},
        {"A/B\\..C", "A/B\\..C"},
        {"A\\B/../..", "A\\B/../.."},
        {"", std::nullopt},
        {"\\", std::nullopt},
        {"\\\\", std::nullopt},
        {"\\\\A", std::nullopt},
        {"A\\\\", std::nullopt},
        {"A\\\\B", std::nullopt},
        {"..", std::nullopt},
        {"A\\..\\B", std::nullopt},
        {"A\\.", std::nullopt},
        {std::string("A\0B", 3), std::nullopt},
    };
    for (const auto& [chave, esperado] : casos) {
        SCOPED_TRACE(chave);
        EXPECT_EQ(TConteudoRegistro::NormalizaChave(chave), esperado);
    }
    TConteudoRegistro c;
    EXPECT_THROW(c.GravaValor("A\\..\\B", "V", TValorRegistro::DeDWord(1)), Exception);
    EXPECT_THROW(c.CriaChave(""), Exception);
    EXPECT_THROW(c.GravaValor("A", std::string("V\0X", 3), TValorRegistro::DeDWord(1)), Exception);
    // A refused call must leave nothing behind, not even the valid key "A" whose value name was
    // rejected.
    EXPECT_TRUE(c.Vazio());
}

TEST_F(RegistroArquivoTest, NamesMatchWithoutRegardToCaseAndKeepTheFirstSpelling) {
    Grava("SOFTWARE\\QVX\\Contábil", "SenhaBD", TValorRegistro::DeTexto("1"));
    // Lands on the value written just before: key and name match in another case, accented letters
    // included, so the text is replaced and the spelling stays.
    Grava("software\\qvx\\CONTÁBIL", "SENHABD", TValorRegistro::DeTexto("2"));
    Grava("Software\\Qvx\\contábil\\Nova", "X", TValorRegistro::DeDWord(3));
    Grava("software\\OUTRA", "Y", TValorRegistro::DeDWord(4));

    const Json arquivo = Json::parse(LeArquivo(Caminho()));
    std::vector<std::string> chaves;
    for (const auto& [nome, valores] : arquivo.items()) chaves.push_back(nome);
    // Parts already known take their first spelling and new parts keep the one given, so
    // "software\OUTRA" is stored under SOFTWARE, although that parent has no entry of its own. The
    // keys stand in the order they were added; sorted by name, OUTRA would come before QVX.
    EXPECT_EQ(chaves, (std::vector<std::string>{"SOFTWARE\\QVX\\Contábil", "SOFTWARE\\QVX\\Contábil\\Nova",
                                                 "SOFTWARE\\OUTRA"}));
    EXPECT_EQ(arquivo.at("SOFTWARE\\QVX\\Contábil"), (Json{{"SenhaBD", "2"}}));
    const TConteudoRegistro c = Registro().Le();
    EXPECT_EQ(c.Valor("SOFTWARE\\QVX\\CONTÁBIL\\NOVA", "x")->Inteiro, 3);
    EXPECT_EQ(c.Valor("SOFTWARE\\QVX\\Contabil", "SenhaBD"), nullptr);  // an accent is not a case
}

TEST_F(RegistroArquivoTest, KeysExistWithoutValuesAndDeletingKeepsTheParent) {
    TConteudoRegistro c;
    EXPECT_TRUE(c.CriaChave("A\\B\\C"));
    EXPECT_FALSE(c.CriaChave("a\\b"));  // exists as a parent
    // D gives the later deletion of B a second level to take away. BX begins with the same letters
    // as B but isn't below it, so a match on the bare prefix, without the separator, would delete
    // it as well.
    c.GravaValor("A\\B\\C\\D", "V", TValorRegistro::DeDWord(1));
    c.GravaValor("A\\BX", "V", TValorRegistro::DeDWord(1));
    for (const char* chave : {"A", "a\\b", "A\\B\\C", "A\\B\\C\\D", "A\\BX"}) EXPECT_TRUE(c.ChaveExiste(chave)) << chave;
    EXPECT_FALSE(c.ChaveExiste("A\\B\\C\\D\\E"));
    EXPECT_FALSE(c.ChaveExiste("A\\B\\C2"));

    EXPECT_TRUE(c.ApagaChave("a\\B"));
    EXPECT_FALSE(c.ApagaChave("A\\B"));
    EXPECT_FALSE(c.ChaveExiste("A\\B\\C"));
    EXPECT_TRUE(c.ChaveExiste("A\\BX"));  // a sibling sharing the prefix stays

    EXPECT_TRUE(c.ApagaChave("A\\BX"));
    EXPECT_TRUE(c.ChaveExiste("A"));  // the parent stays after its last child went
    // Deleting a value from a key that is gone answers false and doesn't throw.
    EXPECT_FALSE(c.ApagaValor("A\\B\\C\\D", "V"));
    // A was never created by name, just implied by its children. Once they are gone it needs an
    // empty object of its own in the text, or it would vanish on the next read.
    EXPECT_EQ(TConteudoRegistro::DeTexto(c.ParaTexto(), "-").ParaTexto(), "{\n  \"A\": {}\n}\n");
}

TEST_F(RegistroArquivoTest, WriteIsAtomicPrivateAndLeavesNoTemporaryFile) {
    // Two writes, so that the checks below see a file that has been both created and replaced.
    Grava(Chave, "CaminhoBD", TValorRegistro::DeTexto("/dados/banco.fdb"));
    Grava(Chave, "UsuarioBD", TValorRegistro::DeTexto("cifrado"));
    struct stat info;
    ASSERT_EQ(::stat(Caminho().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((pasta / "etc").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The lock file is meant to stay after a write; any further name would be a leftover.
    EXPECT_EQ(Arquivos(pasta / "etc"), (std::set<std::string>{"registry.json", "registry.json.lock"}));

    // An operator's looser mode is put right by the next write.
    ::chmod(Caminho().c_str(), 0644);
    Grava(Chave, "SenhaBD", TValorRegistro::DeTexto("cifrada"));
    ASSERT_EQ(::stat(Caminho().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(RegistroArquivoTest, FailedWriteKeepsTheOldContentWhole) {
    Grava(Chave, "CaminhoBD", TValorRegistro::DeTexto("/dados/banco.fdb"));
    const std::string antes = LeArquivo(Caminho());

    // A child process may write no file larger than the current one: the
    // write of the bigger content fails half-way.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Since SIGXFSZ is ignored, passing the limit makes the write fail with an error instead
        // of killing the child, and the store's own error handling runs. The limit is the child's
        // alone, so the parent can go on writing freely.
        const rlimit limite{static_cast<rlim_t>(antes.size()), static_cast<rlim_t>(antes.size())};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        // The parent can't see a check that fails in the child, so the outcome travels as the exit
        // code: 0 for the expected message, 1 if the write went through, 2 for another message, 3
        // for another exception. The child leaves by _exit, which skips the fixture's destructor
        // and the rest of the test run.
        int codigo = 1;
        try {
            Grava(Chave, "Grande", TValorRegistro::DeTexto(std::string(100000, 'x')));
        } catch (const EInOutError& E) {
            const std::string esperado = "Não foi possível gravar o arquivo de registro \"" + Caminho() + "\": ";
            codigo = std::string(E.what()).rfind(esperado, 0) == 0 ? 0 : 2;
        } catch (...) {
            codigo = 3;
        }
        ::_exit(codigo);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    // Tells a normal exit from a death by signal, for which the exit code would mean nothing.
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_EQ(LeArquivo(Caminho()), antes);
    EXPECT_EQ(Arquivos(pasta / "etc"), (std::set<std::string>{"registry.json", "registry.json.lock"}));
}

TEST_F(RegistroArquivoTest, ConcurrentWritersInProcessesAndThreadsLoseNothing) {
    // 4 processes with 3 threads and 15 values each make 180 writes to one file. Both kinds of
    // rival are needed: a lock that belongs to the process, such as one from fcntl, holds off
    // other processes but not a second thread of the same one.
    constexpr int Processos = 4, Threads = 3, Valores = 15;
    std::vector<pid_t> filhos;
    for (int p = 0; p < Processos; ++p) {
        // The threads start after the fork, inside the child, because fork carries over the
        // calling thread alone.
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            std::atomic<int> codigo{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < Threads; ++t)
                threads.emplace_back([&, t] {
                    try {
                        for (int v = 0; v < Valores; ++v) {
                            TRegistroArquivo proprio(Caminho());  // a store object of its own
                            proprio.Altera([&](TConteudoRegistro& c) {
                                // Process, thread and round can be read back from the number:
                                // process 3, thread 2, round 14 gives 3214. A value stored under
                                // the wrong name is therefore noticed, not just a lost one.
                                c.GravaValor(Chave + "\\P" + std::to_string(p),
                                             "T" + std::to_string(t) + "V" + std::to_string(v),
                                             TValorRegistro::DeDWord(p * 1000 + t * 100 + v));
                                return true;
                            });
                        }
                    } catch (...) {
                        // An exception leaving a thread's function would end the whole process, so
                        // it is turned into exit code 1.
                        codigo = 1;
                    }
                });
            for (auto& th : threads) th.join();
            ::_exit(codigo.load());
        }
        filhos.push_back(filho);
    }
    // All children must have ended before the store is read, or values still on their way would
    // count as lost.
    for (pid_t filho : filhos) {
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    }
    const TConteudoRegistro c = Registro().Le();
    for (int p = 0; p < Processos; ++p)
        for (int t = 0; t < Threads; ++t)
            for (int v = 0; v < Valores; ++v) {
                const auto* valor =
                    c.Valor(Chave + "\\P" + std::to_string(p), "T" + std::to_string(t) + "V" + std::to_string(v));
                ASSERT_NE(valor, nullptr) << p << " " << t << " " << v;
                EXPECT_EQ(valor->Inteiro, p * 1000 + t * 100 + v);
            }
}

TEST_F(RegistroArquivoTest, MergeAddsMissingValuesAndKeepsTheOperators) {
    const std::string definicoes = Chave + "\\Definicoes";
    Grava(definicoes, "SENHAPADRAOBD", TValorRegistro::DeTexto("escolhida pelo operador"));
    Grava(definicoes, "Outro", TValorRegistro::DeDWord(5));
    // The defaults spell the key and one value name in another case than the store does, and give
    // Outro another type, so that a match must rest on the name alone and disregard case.
    const TConteudoRegistro padroes = TConteudoRegistro::DeTexto(
        R"({"software\\qvx zavevezodev\\vandoro tide vault\\definicoes":
              {"SenhaPadraoBD": "padrão", "UsuarioPadraoBD": "SYSDBA", "Outro": "texto"},
            "SOFTWARE\\QVX Zavevezodev\\Vazia": {}})",
        "padroes");

    // Just UsuarioPadraoBD counts. The other two names are already there, and the empty key Vazia
    // is added without being counted, as the result is a number of values.
    EXPECT_EQ(Registro().MesclaAusentes(padroes), 1);
    const TConteudoRegistro c = Registro().Le();
    EXPECT_EQ(c.Valor(definicoes, "SenhaPadraoBD")->Texto, "escolhida pelo operador");
    EXPECT_EQ(c.Valor(definicoes, "UsuarioPadraoBD")->Texto, "SYSDBA");
    EXPECT_EQ(c.Valor(definicoes, "Outro")->Inteiro, 5);  // kept, even of another type
    EXPECT_TRUE(c.ChaveExiste("SOFTWARE\\QVX Zavevezodev\\Vazia"));
    // The operator's spelling stays in the file, not the one from the defaults.
    EXPECT_NE(LeArquivo(Caminho()).find("\"SENHAPADRAOBD\""), std::string::npos);

    // The inode number tells whether the same file is still there: a write that swaps in a new
    // file would change it.
    struct stat antes, depois;
    ASSERT_EQ(::stat(Caminho().c_str(), &antes), 0);
    EXPECT_EQ(Registro().MesclaAusentes(padroes), 0);
    ASSERT_EQ(::stat(Caminho().c_str(), &depois), 0);
    EXPECT_EQ(antes.st_ino, depois.st_ino);  // nothing to add: not rewritten
}

}  // namespace
}  // namespace tv
