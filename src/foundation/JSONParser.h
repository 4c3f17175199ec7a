#pragma once
// A thin reader of JSON texts: the whole value, a member, an element, the
// length of an array, each as text. It never raises: an invalid text, a
// missing member, a value of the wrong kind or an index out of range gives
// "" or 0. Texts are read by the one reader of outside texts
// (platform/AnaliseJson.h): one nested deeper than its limit counts as
// invalid.
//
// Member order is kept as written. Not thread-safe for concurrent use of one
// reader; separate readers are independent.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/Objeto.h"

namespace tv {

class TJSONParserBase : public TObject {
public:
    // From: parses pJSON; an invalid text leaves no value.
    explicit TJSONParserBase(std::string_view pJSON);
    ~TJSONParserBase() override;

    // JSON text of the whole value.
    std::string Get() const;
    // The named member of an object as plain text: a string without its
    // quotes, a number as written by the reader, true/false; "" for null,
    // an object or an array.
    std::string GetField(std::string_view pField) const;
    // JSON text of the named member of an object (any kind).
    std::string GetObject(std::string_view pField) const;
    // JSON text of the element at a zero-based index of an array.
    std::string GetElement(int32_t pIndex) const;
    // Elements of an array; 0 for anything else.
    int32_t Count() const;

private:
    std::unique_ptr<nlohmann::ordered_json> vObject;  // null: no value
};

class TJSONParser : public TObject {
public:
    explicit TJSONParser(std::string_view xJSON);  // From

    std::string RetornaValor() const;
    std::string RetornaObjeto(std::string_view pCampo) const;
    std::string RetornaCampo(std::string_view pCampo) const;
    // A new reader over the element's text, owned by the caller (over "" when
    // there is no such element).
    std::unique_ptr<TJSONParser> RetornaElemento(int32_t pIndice) const;
    int32_t TamanhoLista() const;

    std::unique_ptr<TJSONParserBase> vBase;
};

}  // namespace tv
