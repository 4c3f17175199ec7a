#pragma once
// The content of the registry store held in memory: keys, each with its typed
// values, and the JSON text the store file holds.
//
// File form: one JSON object; each member is a key path (segments separated
// by "\", e.g. "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault" in JSON) whose
// value is an object of value name -> value:
//   string value            "text"
//   DWORD (integer, bool)   a JSON integer, -2147483648..4294967295 (the
//                           32 bits are what counts: 4294967295 reads as -1)
//   expandable string       {"type": "expand", "value": "text"}
//   binary                  {"type": "binary", "hex": "00ff10"}
//   currency                {"type": "currency", "value": 123450000}
//                           (a 64-bit count of ten-thousandths: 12345.0000)
//   float, date, time       {"type": "float", "value": 46005.75}
//                           (dates count days since 1899-12-30)
// Currency and float values are 8-byte binary values: read as binary data
// they give their 8 little-endian bytes, and an 8-byte binary value reads as
// a currency or a float (a float that is not finite is stored that way).
//
// Key paths and value names match without regard to case (ASCII and the
// accented Latin-1 letters), and the spelling first stored is kept. A key
// exists when it is stored or when a stored key lies below it. One leading
// and one trailing "\" of a path are dropped; a path with an empty segment,
// a "." or ".." segment or a NUL is not a key. "/" is an ordinary character.
//
// A plain value type; not thread-safe (each user holds its own copy).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

enum class TTipoValorRegistro { String, ExpandString, DWord, Binary, Currency, Float };

struct TValorRegistro {
    TTipoValorRegistro Tipo = TTipoValorRegistro::String;
    std::string Texto;           // String, ExpandString
    int64_t Inteiro = 0;         // DWord (as written), Currency (ten-thousandths)
    double Real = 0;             // Float
    std::vector<uint8_t> Bytes;  // Binary

    static TValorRegistro DeTexto(std::string pTexto);
    static TValorRegistro DeTextoExpansivel(std::string pTexto);
    static TValorRegistro DeDWord(int32_t pValor);
    static TValorRegistro DeBinario(std::vector<uint8_t> pBytes);
    static TValorRegistro DeCurrency(int64_t pDezMilesimos);
    // JSON has no form for NaN or the infinities: such a value is kept as its
    // 8 bytes in a binary value, which reads back as the same float.
    static TValorRegistro DeReal(double pValor);

    // The value as the bytes a binary read gives, when it is a binary value.
    std::optional<std::vector<uint8_t>> ComoBinario() const;
    // The value as a currency (ten-thousandths) or a float, when it is one
    // or an 8-byte binary value.
    std::optional<int64_t> ComoCurrency() const;
    std::optional<double> ComoReal() const;
    bool operator==(const TValorRegistro&) const = default;
};

class TConteudoRegistro {
public:
    // Parses the store's JSON text; an empty text is an empty store. Raises
    // EInOutError naming pOrigem and the offending key or value when the text
    // is not a valid store (bad JSON, bad path, unknown value form, two
    // members naming the same key or value). The message never quotes a
    // value: the text holds passwords and keys.
    static TConteudoRegistro DeTexto(const std::string& pTexto, const std::string& pOrigem);
    // The JSON text, indented, keys and values in their stored order. Raises
    // Exception for a text that is not valid UTF-8.
    std::string ParaTexto() const;

    // The path in stored form (separators trimmed), or none when it is not a
    // key path.
    static std::optional<std::string> NormalizaChave(std::string_view pChave);

    // The methods below raise Exception for a path that is not a key path.
    bool ChaveExiste(std::string_view pChave) const;
    // Creates the key; true when it did not exist before.
    bool CriaChave(std::string_view pChave);
    // Removes the key and every key below it; its parent stays. True when the
    // key existed.
    bool ApagaChave(std::string_view pChave);
    // None when the key or the value is absent.
    const TValorRegistro* Valor(std::string_view pChave, std::string_view pNome) const;
    // Creates the key when absent; replaces a value of the same name, keeping
    // its spelling.
    void GravaValor(std::string_view pChave, std::string_view pNome, TValorRegistro pValor);
    // True when the value existed.
    bool ApagaValor(std::string_view pChave, std::string_view pNome);

    // Adds every key and value of pPadroes that is absent here; values present
    // here are kept as they are. Answers the number of values added.
    int MesclaAusentes(const TConteudoRegistro& pPadroes);

    bool Vazio() const { return vChaves.empty(); }

private:
    struct Chave {
        std::string Nome;
        std::vector<std::pair<std::string, TValorRegistro>> Valores;
    };

    Chave* ProcuraChave(std::string_view pNormalizada);
    const Chave* ProcuraChave(std::string_view pNormalizada) const;
    Chave& ObtemChave(const std::string& pNormalizada);
    std::string GrafiaExistente(const std::string& pNormalizada) const;

    std::vector<Chave> vChaves;  // stored keys, in file order
};

}  // namespace tv
