/*
 * Keeps a tree of keys with typed values as a flat, ordered list of full paths, reads it from JSON
 * text and writes it back. Paths given by callers pass through NormalizaChave before any search,
 * and searches compare names without case. A parent need not have an entry of its own: it exists
 * as long as some stored path lies below it, and the methods that create, delete and look up keys
 * depend on that. DeTexto refuses a whole text on the first thing it does not accept, so no partly
 * read content is returned.
 */
#include "platform/ConteudoRegistro.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

using Json = nlohmann::ordered_json;

// GrafiaExistente joins segments with the same character written as a literal, so the two must
// change together.
constexpr char Separador = '\\';

// Names match as the store compares them (ASCII letters and the accented
// Latin-1 ones), and two names that match have the same length, which
// GrafiaExistente relies on.
bool MesmoNome(std::string_view a, std::string_view b) { return a.size() == b.size() && IguaisSemCaixa(a, b); }

// Splits at each separator and keeps empty pieces: "a\\b" with a doubled separator gives "a", ""
// and "b", which lets NormalizaChave refuse it. An empty text gives one empty segment.
std::vector<std::string> Segmentos(std::string_view pNormalizada) {
    std::vector<std::string> segmentos;
    size_t inicio = 0;
    for (;;) {
        const size_t fim = pNormalizada.find(Separador, inicio);
        segmentos.emplace_back(pNormalizada.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
        if (fim == std::string_view::npos) return segmentos;
        inicio = fim + 1;
    }
}

// True when pChave is pAlvo or lies below it (both in stored form).
bool DentroDe(std::string_view pChave, std::string_view pAlvo) {
    if (pChave.size() < pAlvo.size() || !MesmoNome(pChave.substr(0, pAlvo.size()), pAlvo)) return false;
    // A longer path must go on with a separator right after the prefix; otherwise "Software" would
    // count as lying below "Soft".
    return pChave.size() == pAlvo.size() || pChave[pAlvo.size()] == Separador;
}

// For paths given by a caller: raises Exception where NormalizaChave returns nothing, so the
// methods below work on the normalized form.
std::string ExigeChave(std::string_view pChave) {
    auto normalizada = TConteudoRegistro::NormalizaChave(pChave);
    if (!normalizada) throw Exception("\"" + std::string(pChave) + "\" não é um caminho de chave válido.");
    return *normalizada;
}

// Takes the bits of an 8-byte number lowest byte first. The shifts make the order the same on any
// processor: the integer 10000 (0x2710) gives 0x10, 0x27 and six zeros.
template <typename T>
std::vector<uint8_t> BytesLittleEndian(T pValor) {
    static_assert(sizeof(T) == 8);
    uint64_t bits;
    std::memcpy(&bits, &pValor, 8);
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
}

// Reverse of BytesLittleEndian. It reads pBytes[0] to pBytes[7] unchecked, so the caller must
// first make sure there are 8 bytes, as ComoCurrency and ComoReal do.
template <typename T>
T DeOitoBytes(const std::vector<uint8_t>& pBytes) {
    static_assert(sizeof(T) == 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(pBytes[i]) << (8 * i);
    T valor;
    std::memcpy(&valor, &bits, 8);
    return valor;
}

// Exactly these two members: an object with an extra one is refused rather than read with the
// extra lost at the next write.
bool ApenasMembros(const Json& pObjeto, const char* a, const char* b) {
    return pObjeto.size() == 2 && pObjeto.contains(a) && pObjeto.contains(b);
}

// Chooses the type from the JSON form: a bare string or integer, or an object whose "type" names
// one of the other types. Anything else, such as a bare fraction, a boolean, null or an array,
// gives nothing, and DeTexto turns that into an error.
std::optional<TValorRegistro> ValorDeJson(const Json& pJson) {
    if (pJson.is_string()) return TValorRegistro::DeTexto(pJson.get<std::string>());
    if (pJson.is_number_integer()) {
        if (pJson.is_number_unsigned()) {
            const auto v = pJson.get<uint64_t>();
            if (v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
            // DeDWord takes an int32_t, which cannot hold 4000000000, so the value is built with 0
            // and the number is put straight into Inteiro.
            TValorRegistro valor = TValorRegistro::DeDWord(0);
            valor.Inteiro = static_cast<int64_t>(v);
            return valor;
        }
        // The parser stores integers without a minus sign as unsigned, so parsed negatives arrive
        // here. Together the two branches accept -2147483648 to 4294967295; -1 stays -1 and is
        // written back as -1, not as 4294967295.
        const auto v = pJson.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        TValorRegistro valor = TValorRegistro::DeDWord(0);
        valor.Inteiro = v;
        return valor;
    }
    if (!pJson.is_object() || !pJson.contains("type") || !pJson["type"].is_string()) return std::nullopt;
    const std::string tipo = pJson["type"].get<std::string>();
    if (tipo == "expand" && ApenasMembros(pJson, "type", "value") && pJson["value"].is_string())
        return TValorRegistro::DeTextoExpansivel(pJson["value"].get<std::string>());
    if (tipo == "binary" && ApenasMembros(pJson, "type", "hex") && pJson["hex"].is_string()) {
        auto bytes = DeHexadecimal(pJson["hex"].get<std::string>());
        if (bytes) return TValorRegistro::DeBinario(std::move(*bytes));
        return std::nullopt;
    }
    if (tipo == "currency" && ApenasMembros(pJson, "type", "value") && pJson["value"].is_number_integer()) {
        // Above the int64_t maximum, get<int64_t> would wrap to a negative amount, so such a
        // number is refused first.
        if (pJson["value"].is_number_unsigned() &&
            pJson["value"].get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return TValorRegistro::DeCurrency(pJson["value"].get<int64_t>());
    }
    // is_number also accepts an integer, so a "value" of 2 is read as 2.0.
    if (tipo == "float" && ApenasMembros(pJson, "type", "value") && pJson["value"].is_number()) {
        const double v = pJson["value"].get<double>();
        // Without this check DeReal would turn the number into a Binary value.
        if (!std::isfinite(v)) return std::nullopt;
        return TValorRegistro::DeReal(v);
    }
    return std::nullopt;
}

// Must mirror ValorDeJson: a form written here that it does not accept would make the whole text
// unreadable at the next load.
Json JsonDeValor(const TValorRegistro& pValor) {
    switch (pValor.Tipo) {
        case TTipoValorRegistro::String: return pValor.Texto;
        case TTipoValorRegistro::DWord: return pValor.Inteiro;
        // A braced list of pairs that each start with a string becomes a JSON object, and the
        // ordered type keeps "type" before "value".
        case TTipoValorRegistro::ExpandString: return Json{{"type", "expand"}, {"value", pValor.Texto}};
        case TTipoValorRegistro::Binary:
            return Json{{"type", "binary"}, {"hex", Hexadecimal(pValor.Bytes.data(), pValor.Bytes.size())}};
        case TTipoValorRegistro::Currency: return Json{{"type", "currency"}, {"value", pValor.Inteiro}};
        case TTipoValorRegistro::Float: return Json{{"type", "float"}, {"value", pValor.Real}};
    }
    // Reached only if Tipo holds none of the listed values; the result is a JSON null, which
    // ValorDeJson refuses.
    return nullptr;
}

// nlohmann keeps one of two members with the same name silently; the store
// refuses such a file instead, so the parse records every object's names.
class VerificaMembrosRepetidos {
public:
    // Called by the parser at each step. Every open object has its own set of names, so "x" may
    // appear in two different keys, but twice in the same object is recorded. Names are compared
    // exactly here; those that differ only in case are caught later by DeTexto.
    bool operator()(int, Json::parse_event_t pEvento, Json& pAnalisado) {
        switch (pEvento) {
            case Json::parse_event_t::object_start: vNomes.emplace_back(); break;
            case Json::parse_event_t::object_end: vNomes.pop_back(); break;
            case Json::parse_event_t::key:
                // Keeps the first repeated name found, for the error message.
                if (!vNomes.back().insert(pAnalisado.get<std::string>()).second)
                    vRepetido = vRepetido ? vRepetido : std::optional(pAnalisado.get<std::string>());
                break;
            default: break;
        }
        // True tells the parser to keep the element; false would drop it from the document.
        return true;
    }
    // One set per object still open, the innermost last.
    std::vector<std::set<std::string>> vNomes;
    std::optional<std::string> vRepetido;
};

// The parser's reason for refusing a text, without the text: it quotes the
// token it stopped on ("last read: '...'", "number overflow parsing
// '...'"), and in this file that may be a password or a key.
std::string MotivoSemConteudo(const Json::exception& pErro) {
    std::string motivo = pErro.what();
    // Cuts from the mark to the end: "number overflow parsing '1e999'" becomes "number overflow".
    // The quote is part of the second mark, so the common "while parsing value" stays in the
    // message.
    for (const char* citacao : {"; last read: '", " parsing '"}) {
        const auto inicio = motivo.find(citacao);
        if (inicio != std::string::npos) motivo.erase(inicio);
    }
    return motivo;
}

}  // namespace

TValorRegistro TValorRegistro::DeTexto(std::string pTexto) {
    TValorRegistro v;
    v.Tipo = TTipoValorRegistro::String;
    v.Texto = std::move(pTexto);
    return v;
}

TValorRegistro TValorRegistro::DeTextoExpansivel(std::string pTexto) {
    TValorRegistro v;
    v.Tipo = TTipoValorRegistro::ExpandString;
    v.Texto = std::move(pTexto);
    return v;
}

TValorRegistro TValorRegistro::DeDWord(int32_t pValor) {
    TValorRegistro v;
    v.Tipo = TTipoValorRegistro::DWord;
    v.Inteiro = pValor;
    return v;
}

TValorRegistro TValorRegistro::DeBinario(std::vector<uint8_t> pBytes) {
    TValorRegistro v;
    v.Tipo = TTipoValorRegistro::Binary;
    v.Bytes = std::move(pBytes);
    return v;
}

TValorRegistro TValorRegistro::DeCurrency(int64_t pDezMilesimos) {
    TValorRegistro v;
    v.Tipo = TTipoValorRegistro::Currency;
    v.Inteiro = pDezMilesimos;
    return v;
}

// JSON has no infinity or NaN, so such a number is kept as its 8 bytes in a Binary value, and
// ComoReal reads it back. The result's Tipo is therefore not always Float.
TValorRegistro TValorRegistro::DeReal(double pValor) {
    if (!std::isfinite(pValor)) return DeBinario(BytesLittleEndian(pValor));
    TValorRegistro v;
    v.Tipo = TTipoValorRegistro::Float;
    v.Real = pValor;
    return v;
}

// Gives the 8 little-endian bytes for a Currency or Float, so a caller can read either as raw
// bytes. Text and DWord values give nothing.
std::optional<std::vector<uint8_t>> TValorRegistro::ComoBinario() const {
    switch (Tipo) {
        case TTipoValorRegistro::Binary: return Bytes;
        case TTipoValorRegistro::Currency: return BytesLittleEndian(Inteiro);
        case TTipoValorRegistro::Float: return BytesLittleEndian(Real);
        default: return std::nullopt;
    }
}

// A Binary of exactly 8 bytes is also accepted: 0x10, 0x27 and six zeros give 10000. The bytes do
// not tell an integer from a double, so the caller must know which it stored.
std::optional<int64_t> TValorRegistro::ComoCurrency() const {
    if (Tipo == TTipoValorRegistro::Currency) return Inteiro;
    if (Tipo == TTipoValorRegistro::Binary && Bytes.size() == 8) return DeOitoBytes<int64_t>(Bytes);
    return std::nullopt;
}

// Like ComoCurrency, but the 8 bytes are taken as the bits of a double; this is the way back for
// what DeReal stored as Binary.
std::optional<double> TValorRegistro::ComoReal() const {
    if (Tipo == TTipoValorRegistro::Float) return Real;
    if (Tipo == TTipoValorRegistro::Binary && Bytes.size() == 8) return DeOitoBytes<double>(Bytes);
    return std::nullopt;
}

// Drops at most one separator at each end and keeps the letter case: "\Software\App\" gives
// "Software\App". A second separator at an end leaves an empty segment, so the path is refused, as
// is a lone "\".
std::optional<std::string> TConteudoRegistro::NormalizaChave(std::string_view pChave) {
    if (!pChave.empty() && pChave.front() == Separador) pChave.remove_prefix(1);
    if (!pChave.empty() && pChave.back() == Separador) pChave.remove_suffix(1);
    if (pChave.empty() || pChave.find('\0') != std::string_view::npos) return std::nullopt;
    for (const auto& segmento : Segmentos(pChave))
        if (segmento.empty() || segmento == "." || segmento == "..") return std::nullopt;
    return std::string(pChave);
}

TConteudoRegistro TConteudoRegistro::DeTexto(const std::string& pTexto, const std::string& pOrigem) {
    auto invalido = [&pOrigem](const std::string& pMotivo) {
        return EInOutError("O arquivo de registro \"" + pOrigem + "\" é inválido: " + pMotivo);
    };
    TConteudoRegistro conteudo;
    // An empty or blank text is a valid registry without keys, not malformed JSON.
    if (pTexto.find_first_not_of(" \t\r\n") == std::string::npos) return conteudo;

    VerificaMembrosRepetidos verificador;
    Json documento;
    try {
        // parse takes its callback by value; without std::ref the repeated name would be recorded
        // in a copy and lost.
        documento = Json::parse(pTexto, std::ref(verificador));
    } catch (const Json::exception& E) {
        throw invalido("JSON mal formado (" + MotivoSemConteudo(E) + ").");
    }
    // Has to come from the callback, since the parsed document no longer shows that a name was
    // repeated.
    if (verificador.vRepetido) throw invalido("o nome \"" + *verificador.vRepetido + "\" aparece mais de uma vez.");
    if (!documento.is_object()) throw invalido("o conteúdo não é um objeto JSON.");

    for (const auto& [caminho, valores] : documento.items()) {
        const auto normalizada = NormalizaChave(caminho);
        if (!normalizada) throw invalido("\"" + caminho + "\" não é um caminho de chave válido.");
        // Catches what the exact comparison cannot: "Software" and "\software" are different JSON
        // names but the same key.
        if (conteudo.ProcuraChave(*normalizada))
            throw invalido("a chave \"" + caminho + "\" aparece mais de uma vez.");
        if (!valores.is_object()) throw invalido("a chave \"" + caminho + "\" não é um objeto JSON.");
        Chave chave{*normalizada, {}};
        for (const auto& [nome, json] : valores.items()) {
            for (const auto& [existente, _] : chave.Valores)
                if (MesmoNome(existente, nome))
                    throw invalido("o valor \"" + nome + "\" aparece mais de uma vez na chave \"" + caminho + "\".");
            auto valor = ValorDeJson(json);
            // The message names the key and the value but leaves out the content.
            if (!valor)
                throw invalido("o valor \"" + nome + "\" da chave \"" + caminho + "\" não tem uma forma conhecida.");
            chave.Valores.emplace_back(nome, std::move(*valor));
        }
        conteudo.vChaves.push_back(std::move(chave));
    }
    return conteudo;
}

// Writes keys and values in their stored order, with a line break at the end, in the form DeTexto
// reads.
std::string TConteudoRegistro::ParaTexto() const {
    Json documento = Json::object();
    for (const auto& chave : vChaves) {
        // Made an object explicitly: a default Json is null, and a key without values would then
        // be refused by DeTexto.
        Json valores = Json::object();
        for (const auto& [nome, valor] : chave.Valores) valores[nome] = JsonDeValor(valor);
        documento[chave.Nome] = std::move(valores);
    }
    try {
        // dump raises an error on text that is not UTF-8; it is passed on as the program's own
        // Exception.
        return documento.dump(2) + "\n";
    } catch (const Json::exception&) {
        throw Exception("O registro não pode ser gravado: um nome ou texto não é UTF-8 válido.");
    }
}

// Finds only a key with an entry of its own; one that exists just as the parent of a stored path
// gives null. Use ChaveExiste to count those as well.
TConteudoRegistro::Chave* TConteudoRegistro::ProcuraChave(std::string_view pNormalizada) {
    for (auto& chave : vChaves)
        if (MesmoNome(chave.Nome, pNormalizada)) return &chave;
    return nullptr;
}

const TConteudoRegistro::Chave* TConteudoRegistro::ProcuraChave(std::string_view pNormalizada) const {
    return const_cast<TConteudoRegistro*>(this)->ProcuraChave(pNormalizada);
}

// A new key takes the spelling that its existing ancestors already have.
std::string TConteudoRegistro::GrafiaExistente(const std::string& pNormalizada) const {
    // Builds the path one segment at a time and, at each step, copies the spelling of the first
    // stored key at or below it. With "Software\App" stored, "SOFTWARE\beta" first becomes
    // "Software", then "Software\beta".
    const auto segmentos = Segmentos(pNormalizada);
    std::string prefixo;
    for (size_t i = 0; i < segmentos.size(); ++i) {
        prefixo += (i ? "\\" : "") + segmentos[i];
        for (const auto& chave : vChaves) {
            if (!DentroDe(chave.Nome, prefixo)) continue;
            prefixo = chave.Nome.substr(0, prefixo.size());  // folding keeps lengths
            break;
        }
    }
    return prefixo;
}

// Expects a normalized path. A new entry goes to the end of the list, and adding another key later
// may move the entries, so the reference must not be kept across that.
TConteudoRegistro::Chave& TConteudoRegistro::ObtemChave(const std::string& pNormalizada) {
    if (auto* chave = ProcuraChave(pNormalizada)) return *chave;
    vChaves.push_back(Chave{GrafiaExistente(pNormalizada), {}});
    return vChaves.back();
}

// True also for a key without an entry of its own: with "A\B" stored, "a" exists.
bool TConteudoRegistro::ChaveExiste(std::string_view pChave) const {
    const std::string alvo = ExigeChave(pChave);
    for (const auto& chave : vChaves)
        if (DentroDe(chave.Nome, alvo)) return true;
    return false;
}

bool TConteudoRegistro::CriaChave(std::string_view pChave) {
    const std::string alvo = ExigeChave(pChave);
    // A key that exists only through its descendants returns false too, and gets no entry.
    if (ChaveExiste(alvo)) return false;
    ObtemChave(alvo);
    return true;
}

// Removes the key with everything below it, and returns false if there was nothing to remove.
bool TConteudoRegistro::ApagaChave(std::string_view pChave) {
    const std::string alvo = ExigeChave(pChave);
    const auto primeira = std::find_if(vChaves.begin(), vChaves.end(),
                                       [&alvo](const Chave& c) { return DentroDe(c.Nome, alvo); });
    if (primeira == vChaves.end()) return false;
    // The parent of the removed key stays, spelt as it was, even when nothing
    // else names it.
    const std::string removida = primeira->Nome;
    // Taken before erase_if makes the iterator invalid. The index still holds afterwards, because
    // no entry before the first match is removed.
    const size_t posicao = static_cast<size_t>(primeira - vChaves.begin());
    std::erase_if(vChaves, [&alvo](const Chave& c) { return DentroDe(c.Nome, alvo); });
    const size_t barra = alvo.rfind(Separador);
    if (barra != std::string::npos) {
        // Matching names have equal lengths, so a position in alvo also fits the stored spelling:
        // for "software\app" and a removed "Software\App\Cfg", position 8 gives "Software".
        const std::string pai = removida.substr(0, barra);
        // The parent is added only if no remaining key is at or below it, and in the place of the
        // first removed entry, which keeps the order of the text.
        if (!ChaveExiste(pai)) vChaves.insert(vChaves.begin() + static_cast<std::ptrdiff_t>(posicao), Chave{pai, {}});
    }
    return true;
}

// Null when the key has no entry or the name is not in it; an invalid path raises Exception. The
// pointer leads into the stored list, so it must not be used after keys or values are added or
// removed.
const TValorRegistro* TConteudoRegistro::Valor(std::string_view pChave, std::string_view pNome) const {
    const auto* chave = ProcuraChave(ExigeChave(pChave));
    if (!chave) return nullptr;
    for (const auto& [nome, valor] : chave->Valores)
        if (MesmoNome(nome, pNome)) return &valor;
    return nullptr;
}

void TConteudoRegistro::GravaValor(std::string_view pChave, std::string_view pNome, TValorRegistro pValor) {
    // Checked before ObtemChave, so a refused name does not leave a new empty key behind.
    if (pNome.find('\0') != std::string_view::npos)
        throw Exception("O nome de valor \"" + std::string(pNome) + "\" não é válido.");
    Chave& chave = ObtemChave(ExigeChave(pChave));
    for (auto& [nome, valor] : chave.Valores) {
        if (MesmoNome(nome, pNome)) {
            // Replaces type and content but keeps the stored name's spelling and its place in the
            // order.
            valor = std::move(pValor);
            return;
        }
    }
    chave.Valores.emplace_back(std::string(pNome), std::move(pValor));
}

// The key keeps its entry even when its last value goes.
bool TConteudoRegistro::ApagaValor(std::string_view pChave, std::string_view pNome) {
    auto* chave = ProcuraChave(ExigeChave(pChave));
    if (!chave) return false;
    return std::erase_if(chave->Valores, [pNome](const auto& v) { return MesmoNome(v.first, pNome); }) > 0;
}

// Fills in what is missing from pPadroes: a value already present stays, even with another type.
// The result counts values, not created keys, so merging the same defaults again gives 0.
int TConteudoRegistro::MesclaAusentes(const TConteudoRegistro& pPadroes) {
    int adicionados = 0;
    for (const auto& chave : pPadroes.vChaves) {
        // Needed for keys without values, which the loop below would never create.
        CriaChave(chave.Nome);
        for (const auto& [nome, valor] : chave.Valores) {
            if (Valor(chave.Nome, nome)) continue;
            GravaValor(chave.Nome, nome, valor);
            ++adicionados;
        }
    }
    return adicionados;
}

}  // namespace tv
