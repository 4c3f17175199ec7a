/*
 * Reads and writes typed values in a registry kept in a file. A call checks the root and
 * normalises the key, then either loads the contents and looks in them, or hands the store a
 * function that changes them. The shorter overloads, generated by the macros at the end, fill in
 * the default root and the product's key, join key names and call the form that takes root, key
 * and value name. A read that finds no key, no value or another type raises ERegistryException,
 * while existence tests and deletions answer false for an unusable key. No contents are kept here
 * between calls.
 */
#include "foundation/WindowsRegistry.h"

#include <optional>

#include "platform/ConteudoRegistro.h"
#include "platform/RegistroArquivo.h"

namespace tv {

namespace {

// The only root accepted below, and the one the overloads without a root argument pass on.
constexpr TChaveRaiz HKLM = TChaveRaiz::HKEY_LOCAL_MACHINE;

// Built anew for each operation, so the configured path is asked for every time.
TRegistroArquivo Armazenamento() { return TRegistroArquivo(TRegistroArquivo::CaminhoConfigurado()); }

// The stored form of a key, or none when it cannot be opened: another root
// than the one the store keeps, or a path that is not a key.
std::optional<std::string> ChaveArmazenada(TChaveRaiz pRootKey, const std::string& pSubKey) {
    // Another root and a malformed path give the same empty result, and each caller decides what
    // it means: reads and writes raise, tests and deletions answer false.
    if (pRootKey != HKLM) return std::nullopt;
    return TConteudoRegistro::NormalizaChave(pSubKey);
}

// These three helpers return the exception instead of throwing it, so the throw stays visible
// where control leaves the caller.
ERegistryException ChaveNaoAberta(const std::string& pSubKey) {
    return ERegistryException("A chave \"" + pSubKey + "\" não pôde ser aberta.");
}

// Used by writes, where reads raise the "could not be opened" text of ChaveNaoAberta.
ERegistryException ChaveNaoCriada(const std::string& pSubKey) {
    return ERegistryException("A chave \"" + pSubKey + "\" não pôde ser criada/aberta.");
}

// For a value that exists but whose stored type does not serve the type asked for.
ERegistryException TipoInvalido(const std::string& pSubKey, const std::string& pValueName) {
    return ERegistryException("Tipo de dado inválido para o valor \"" + pValueName + "\" na chave \"" + pSubKey +
                              "\".");
}

// Common path of the typed reads that take a root. It raises for an unusable or missing key and
// for a missing value, so callers only have the type left to check.
TValorRegistro LeValor(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    if (!chave) throw ChaveNaoAberta(pSubKey);
    const TConteudoRegistro conteudo = Armazenamento().Le();
    // Tested apart from the value so that a missing key and a missing value give different
    // messages.
    if (!conteudo.ChaveExiste(*chave)) throw ChaveNaoAberta(pSubKey);
    const TValorRegistro* valor = conteudo.Valor(*chave, pValueName);
    if (!valor)
        throw ERegistryException("O valor \"" + pValueName + "\" não existe na chave \"" + pSubKey + "\".");
    // Returned as a copy, because the loaded contents it was found in end with this function.
    return *valor;
}

// Common path of all writes; the key is checked before the store is touched.
void GravaValor(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName,
                TValorRegistro pValor) {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    if (!chave) throw ChaveNaoCriada(pSubKey);
    Armazenamento().Altera([&](TConteudoRegistro& pConteudo) {
        // pValor is moved out, so this function can deliver the value only once. It answers true
        // without comparing with what was stored before, unlike the deletions, whose answer
        // depends on what they found.
        pConteudo.GravaValor(*chave, pValueName, std::move(pValor));
        return true;
    });
}

// Shared by the float, date and time reads, which differ only in the part of the number they keep.
// A type that ComoReal cannot turn into a number raises the type error.
double LeReal(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) {
    const auto real = LeValor(pRootKey, pSubKey, pValueName).ComoReal();
    if (!real) throw TipoInvalido(pSubKey, pValueName);
    return *real;
}

// Accepts plain and expandable strings and returns the text as held: no variable inside it is
// expanded here. The key and value names serve only the error message.
std::string TextoDoValor(const TValorRegistro& pValor, const std::string& pSubKey, const std::string& pValueName) {
    if (pValor.Tipo != TTipoValorRegistro::String && pValor.Tipo != TTipoValorRegistro::ExpandString)
        throw TipoInvalido(pSubKey, pValueName);
    return pValor.Texto;
}

// Strict on the type: a number held as text or as a real is refused, not converted.
int32_t LeDWord(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) {
    const TValorRegistro valor = LeValor(pRootKey, pSubKey, pValueName);
    if (valor.Tipo != TTipoValorRegistro::DWord) throw TipoInvalido(pSubKey, pValueName);
    // Going through uint32_t keeps the low 32 bits, so 4294967295 reads as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(valor.Inteiro));
}

}  // namespace

// The shared instance is made on first use, which the language makes thread-safe for a local
// static. It is never deleted, so code that runs while static objects are being destroyed can
// still use it.
TWindowsRegistryUtil& TWindowsRegistryUtil::get() {
    static TWindowsRegistryUtil* const instancia = new TWindowsRegistryUtil;
    return *instancia;
}

// Joins with exactly one added backslash, or none when pSubKey already ends in one: "A" and "B"
// give "A\B", and so do "A\" and "B". An empty pSubKey gives "\B", and an empty pKeyName leaves a
// trailing backslash; NormalizaChave receives the result as it is.
std::string TWindowsRegistryUtil::JuntaChave(const std::string& pSubKey, const std::string& pKeyName) {
    if (!pSubKey.empty() && pSubKey.back() == '\\') return pSubKey + pKeyName;
    return pSubKey + "\\" + pKeyName;
}

// ---- form B: every other form reduces to it --------------------------------

bool TWindowsRegistryUtil::KeyExists(TChaveRaiz pRootKey, const std::string& pSubKey) const {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    // An unusable key ends the test here, before the store is loaded.
    return chave && Armazenamento().Le().ChaveExiste(*chave);
}

// A missing key and a missing value both answer false; unlike the reads, this test does not tell
// them apart.
bool TWindowsRegistryUtil::ValueExists(TChaveRaiz pRootKey, const std::string& pSubKey,
                                       const std::string& pValueName) const {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    return chave && Armazenamento().Le().Valor(*chave, pValueName) != nullptr;
}

std::vector<uint8_t> TWindowsRegistryUtil::ReadBinaryData(TChaveRaiz pRootKey, const std::string& pSubKey,
                                                          const std::string& pValueName) const {
    // Kept in a variable that is not const, so that the bytes can be moved out below instead of
    // copied.
    auto bytes = LeValor(pRootKey, pSubKey, pValueName).ComoBinario();
    if (!bytes) throw TipoInvalido(pSubKey, pValueName);
    return std::move(*bytes);
}

bool TWindowsRegistryUtil::ReadBool(TChaveRaiz pRootKey, const std::string& pSubKey,
                                    const std::string& pValueName) const {
    // Any DWord other than zero is true, so a value of 2 written with WriteInteger also reads as
    // true.
    return LeDWord(pRootKey, pSubKey, pValueName) != 0;
}

// The result is passed on exactly as ComoCurrency gives it, with no scaling or rounding here.
int64_t TWindowsRegistryUtil::ReadCurrency(TChaveRaiz pRootKey, const std::string& pSubKey,
                                           const std::string& pValueName) const {
    const auto currency = LeValor(pRootKey, pSubKey, pValueName).ComoCurrency();
    if (!currency) throw TipoInvalido(pSubKey, pValueName);
    return *currency;
}

TDateTime TWindowsRegistryUtil::ReadDate(TChaveRaiz pRootKey, const std::string& pSubKey,
                                         const std::string& pValueName) const {
    // A TDateTime counts days, with the time of day as the fraction, so a stored 45000.75 gives
    // 45000 here. ReadTime keeps the other part of the same number, and ReadDateTime both.
    return DateOf(LeReal(pRootKey, pSubKey, pValueName));
}

TDateTime TWindowsRegistryUtil::ReadDateTime(TChaveRaiz pRootKey, const std::string& pSubKey,
                                             const std::string& pValueName) const {
    return LeReal(pRootKey, pSubKey, pValueName);
}

double TWindowsRegistryUtil::ReadFloat(TChaveRaiz pRootKey, const std::string& pSubKey,
                                       const std::string& pValueName) const {
    return LeReal(pRootKey, pSubKey, pValueName);
}

int32_t TWindowsRegistryUtil::ReadInteger(TChaveRaiz pRootKey, const std::string& pSubKey,
                                          const std::string& pValueName) const {
    // The same DWord path as ReadBool, so a value written with WriteBool reads here as 1 or 0.
    return LeDWord(pRootKey, pSubKey, pValueName);
}

std::string TWindowsRegistryUtil::ReadString(TChaveRaiz pRootKey, const std::string& pSubKey,
                                             const std::string& pValueName) const {
    return TextoDoValor(LeValor(pRootKey, pSubKey, pValueName), pSubKey, pValueName);
}

// Looks in contents the caller has already loaded, so several values can be read from one load and
// agree with each other. The key name is taken below the product's key. An unusable key, a missing
// key or a missing value gives none, but a value that is not a string still raises.
std::optional<std::string> TWindowsRegistryUtil::LeString(const TConteudoRegistro& pRegistro,
                                                          const std::string& pKeyName,
                                                          const std::string& pValueName) {
    const std::string subChave = JuntaChave(ChaveProduto, pKeyName);
    const auto chave = TConteudoRegistro::NormalizaChave(subChave);
    if (!chave) return std::nullopt;
    const TValorRegistro* valor = pRegistro.Valor(*chave, pValueName);
    if (!valor) return std::nullopt;
    // The error message gets the joined key as built above, not its normalised form.
    return TextoDoValor(*valor, subChave, pValueName);
}

TDateTime TWindowsRegistryUtil::ReadTime(TChaveRaiz pRootKey, const std::string& pSubKey,
                                         const std::string& pValueName) const {
    return TimeOf(LeReal(pRootKey, pSubKey, pValueName));
}

void TWindowsRegistryUtil::WriteBinaryData(TChaveRaiz pRootKey, const std::string& pSubKey,
                                           const std::string& pValueName, const std::vector<uint8_t>& pBuffer) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeBinario(pBuffer));
}

void TWindowsRegistryUtil::WriteBool(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName,
                                     bool pValue) const {
    // Stored as a DWord, the only type that ReadBool accepts.
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeDWord(pValue ? 1 : 0));
}

void TWindowsRegistryUtil::WriteCurrency(TChaveRaiz pRootKey, const std::string& pSubKey,
                                         const std::string& pValueName, int64_t pValue) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeCurrency(pValue));
}

void TWindowsRegistryUtil::WriteDate(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName,
                                     TDateTime pValue) const {
    // The number goes in whole, with its time of day if it has one; the cut to a date is made by
    // ReadDate. WriteTime likewise leaves the cut to ReadTime.
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeReal(pValue));
}

void TWindowsRegistryUtil::WriteDateTime(TChaveRaiz pRootKey, const std::string& pSubKey,
                                         const std::string& pValueName, TDateTime pValue) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeReal(pValue));
}

// Differs from WriteString only in the type recorded with the text; ReadString takes both.
void TWindowsRegistryUtil::WriteExpandString(TChaveRaiz pRootKey, const std::string& pSubKey,
                                             const std::string& pValueName, const std::string& pValue) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeTextoExpansivel(pValue));
}

void TWindowsRegistryUtil::WriteFloat(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName,
                                      double pValue) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeReal(pValue));
}

void TWindowsRegistryUtil::WriteInteger(TChaveRaiz pRootKey, const std::string& pSubKey,
                                        const std::string& pValueName, int32_t pValue) const {
    // Negative numbers survive the round trip, because LeDWord restores the sign from the low 32
    // bits: -1 reads back as -1.
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeDWord(pValue));
}

void TWindowsRegistryUtil::WriteString(TChaveRaiz pRootKey, const std::string& pSubKey,
                                       const std::string& pValueName, const std::string& pValue) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeTexto(pValue));
}

void TWindowsRegistryUtil::WriteTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName,
                                     TDateTime pValue) const {
    GravaValor(pRootKey, pSubKey, pValueName, TValorRegistro::DeReal(pValue));
}

// The answer comes from Altera, whose function passes on what ApagaChave reports; an unusable key
// answers false without touching the store.
bool TWindowsRegistryUtil::DeleteKey(TChaveRaiz pRootKey, const std::string& pSubKey) const {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    if (!chave) return false;
    return Armazenamento().Altera([&](TConteudoRegistro& pConteudo) { return pConteudo.ApagaChave(*chave); });
}

// True means that the key could be opened, not that a value was removed: it is also the answer
// when no such value existed. Only an unusable key gives false.
bool TWindowsRegistryUtil::DeleteValue(TChaveRaiz pRootKey, const std::string& pSubKey,
                                       const std::string& pValueName) const {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    if (!chave) return false;
    Armazenamento().Altera([&](TConteudoRegistro& pConteudo) {
        // The key is created when missing, so deleting a value from an absent key leaves an empty
        // key behind. That creation alone makes the function report a change, even with no value
        // to remove.
        const bool criada = pConteudo.CriaChave(*chave);
        const bool apagado = pConteudo.ApagaValor(*chave, pValueName);
        return criada || apagado;
    });
    return true;
}

bool TWindowsRegistryUtil::CreateKey(TChaveRaiz pRootKey, const std::string& pSubKey) const {
    const auto chave = ChaveArmazenada(pRootKey, pSubKey);
    if (!chave) return false;
    // The result is dropped on purpose of the contract here: a key that already existed also
    // answers true.
    Armazenamento().Altera([&](TConteudoRegistro& pConteudo) { return pConteudo.CriaChave(*chave); });
    return true;
}

// ---- forms A, C, D and E ---------------------------------------------------

#define TV_FORMAS_CHAVE(Tipo, Operacao)                                                                        \
    Tipo TWindowsRegistryUtil::Operacao(const std::string& pSubKey, const std::string& pKeyName) const {     \
        return Operacao(HKLM, JuntaChave(pSubKey, pKeyName));                                                  \
    }                                                                                                          \
    Tipo TWindowsRegistryUtil::Operacao(const std::string& pKeyName) const {                                  \
        return Operacao(HKLM, JuntaChave(ChaveProduto, pKeyName));                                             \
    }

// Adds the form with a root, a key and a key name to the two above. The generated bodies do not
// call themselves: their first argument is a TChaveRaiz, an enum class that no string converts to,
// so the call resolves to a form that takes a root.
#define TV_FORMAS_CHAVE_COM_A(Tipo, Operacao)                                                                  \
    TV_FORMAS_CHAVE(Tipo, Operacao)                                                                            \
    Tipo TWindowsRegistryUtil::Operacao(TChaveRaiz pRootKey, const std::string& pSubKey,                      \
                                        const std::string& pKeyName) const {                                   \
        return Operacao(pRootKey, JuntaChave(pSubKey, pKeyName));                                              \
    }

// For operations on a value that pass nothing else. Without a root, the number of strings decides
// their meaning: ("V") is a value in the product's key itself, ("K", "V") a value in its subkey K,
// and ("S", "K", "V") a value in S\K, outside the product's key unless S names it. With a root,
// the key and key name are joined in the same way.
#define TV_FORMAS_VALOR(Tipo, Operacao)                                                                        \
    Tipo TWindowsRegistryUtil::Operacao(TChaveRaiz pRootKey, const std::string& pSubKey,                      \
                                        const std::string& pKeyName, const std::string& pValueName) const {    \
        return Operacao(pRootKey, JuntaChave(pSubKey, pKeyName), pValueName);                                  \
    }                                                                                                          \
    Tipo TWindowsRegistryUtil::Operacao(const std::string& pSubKey, const std::string& pKeyName,              \
                                        const std::string& pValueName) const {                                 \
        return Operacao(HKLM, JuntaChave(pSubKey, pKeyName), pValueName);                                      \
    }                                                                                                          \
    Tipo TWindowsRegistryUtil::Operacao(const std::string& pKeyName, const std::string& pValueName) const {   \
        return Operacao(HKLM, JuntaChave(ChaveProduto, pKeyName), pValueName);                                 \
    }                                                                                                          \
    Tipo TWindowsRegistryUtil::Operacao(const std::string& pValueName) const {                                \
        return Operacao(HKLM, ChaveProduto, pValueName);                                                       \
    }

// The same four forms with the data as last argument. For the string writes the data is one more
// string, so the count shifts by one: WriteString("K", "V", "x") stores "x" in value V of the
// product's subkey K, while ReadString with three strings takes the first as a full key.
#define TV_FORMAS_ESCRITA(Operacao, TipoValor)                                                                 \
    void TWindowsRegistryUtil::Operacao(TChaveRaiz pRootKey, const std::string& pSubKey,                      \
                                        const std::string& pKeyName, const std::string& pValueName,            \
                                        TipoValor pValue) const {                                              \
        Operacao(pRootKey, JuntaChave(pSubKey, pKeyName), pValueName, pValue);                                 \
    }                                                                                                          \
    void TWindowsRegistryUtil::Operacao(const std::string& pSubKey, const std::string& pKeyName,              \
                                        const std::string& pValueName, TipoValor pValue) const {               \
        Operacao(HKLM, JuntaChave(pSubKey, pKeyName), pValueName, pValue);                                     \
    }                                                                                                          \
    void TWindowsRegistryUtil::Operacao(const std::string& pKeyName, const std::string& pValueName,           \
                                        TipoValor pValue) const {                                              \
        Operacao(HKLM, JuntaChave(ChaveProduto, pKeyName), pValueName, pValue);                                \
    }                                                                                                          \
    void TWindowsRegistryUtil::Operacao(const std::string& pValueName, TipoValor pValue) const {              \
        Operacao(HKLM, ChaveProduto, pValueName, pValue);                                                      \
    }

// Each line generates the short forms of one operation. The bodies call the form with a root
// defined above, so a new operation needs that form first, and each generated overload needs its
// declaration in the class. KeyExists is given no form with root, key and key name. A type passed
// here must have no comma outside parentheses, since the preprocessor would split it into two
// arguments.
TV_FORMAS_CHAVE(bool, KeyExists)
TV_FORMAS_CHAVE_COM_A(bool, DeleteKey)
TV_FORMAS_CHAVE_COM_A(bool, CreateKey)

TV_FORMAS_VALOR(bool, ValueExists)
TV_FORMAS_VALOR(std::vector<uint8_t>, ReadBinaryData)
TV_FORMAS_VALOR(bool, ReadBool)
TV_FORMAS_VALOR(int64_t, ReadCurrency)
TV_FORMAS_VALOR(TDateTime, ReadDate)
TV_FORMAS_VALOR(TDateTime, ReadDateTime)
TV_FORMAS_VALOR(double, ReadFloat)
TV_FORMAS_VALOR(int32_t, ReadInteger)
TV_FORMAS_VALOR(std::string, ReadString)
TV_FORMAS_VALOR(TDateTime, ReadTime)
TV_FORMAS_VALOR(bool, DeleteValue)

TV_FORMAS_ESCRITA(WriteBinaryData, const std::vector<uint8_t>&)
TV_FORMAS_ESCRITA(WriteBool, bool)
TV_FORMAS_ESCRITA(WriteCurrency, int64_t)
TV_FORMAS_ESCRITA(WriteDate, TDateTime)
TV_FORMAS_ESCRITA(WriteDateTime, TDateTime)
TV_FORMAS_ESCRITA(WriteExpandString, const std::string&)
TV_FORMAS_ESCRITA(WriteFloat, double)
TV_FORMAS_ESCRITA(WriteInteger, int32_t)
TV_FORMAS_ESCRITA(WriteString, const std::string&)
TV_FORMAS_ESCRITA(WriteTime, TDateTime)

#undef TV_FORMAS_CHAVE
#undef TV_FORMAS_CHAVE_COM_A
#undef TV_FORMAS_VALOR
#undef TV_FORMAS_ESCRITA

}  // namespace tv
