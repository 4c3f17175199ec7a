/*
 * Parses a JSON text once, when the base reader is built, and answers each question by looking
 * into the parsed tree and serialising the part asked for. The outer reader owns a base reader and
 * forwards to it; an element reached through it becomes text again and is parsed by a new reader.
 * A null tree stands for an invalid text, and the queries test for it first.
 */
#include "foundation/JSONParser.h"

#include <nlohmann/json.hpp>

#include "platform/AnaliseJson.h"

namespace tv {

namespace {

using Json = nlohmann::ordered_json;

std::string Texto(const Json& pValor) {
    // Indent -1 gives the compact one-line form. The replace handler writes U+FFFD for invalid
    // UTF-8, where the default handler would throw.
    return pValor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const Json* Membro(const Json* pObjeto, std::string_view pNome) {
    // Null is accepted here, so callers can pass the tree of a failed parse untested.
    if (!pObjeto || !pObjeto->is_object()) return nullptr;
    const auto it = pObjeto->find(std::string(pNome));
    return it == pObjeto->end() ? nullptr : &*it;
}

}  // namespace

TJSONParserBase::TJSONParserBase(std::string_view pJSON) {
    try {
        Json valor = AnalisaJson(pJSON);
        if (!valor.is_discarded()) vObject = std::make_unique<Json>(std::move(valor));
    } catch (const EJsonProfundo&) {
    }
}

TJSONParserBase::~TJSONParserBase() = default;

std::string TJSONParserBase::Get() const { return vObject ? Texto(*vObject) : ""; }

std::string TJSONParserBase::GetField(std::string_view pField) const {
    const Json* membro = Membro(vObject.get(), pField);
    if (!membro) return "";
    // Taken straight from the node, because serialising a string would add quotes and escapes.
    if (membro->is_string()) return membro->get_ref<const std::string&>();
    if (membro->is_number() || membro->is_boolean()) return Texto(*membro);
    return "";
}

std::string TJSONParserBase::GetObject(std::string_view pField) const {
    const Json* membro = Membro(vObject.get(), pField);
    return membro ? Texto(*membro) : "";
}

std::string TJSONParserBase::GetElement(int32_t pIndex) const {
    if (!vObject || !vObject->is_array() || pIndex < 0 || static_cast<size_t>(pIndex) >= vObject->size()) return "";
    return Texto((*vObject)[static_cast<size_t>(pIndex)]);
}

int32_t TJSONParserBase::Count() const {
    return vObject && vObject->is_array() ? static_cast<int32_t>(vObject->size()) : 0;
}

TJSONParser::TJSONParser(std::string_view xJSON) : vBase(std::make_unique<TJSONParserBase>(xJSON)) {}

std::string TJSONParser::RetornaValor() const { return vBase->Get(); }
std::string TJSONParser::RetornaObjeto(std::string_view pCampo) const { return vBase->GetObject(pCampo); }
std::string TJSONParser::RetornaCampo(std::string_view pCampo) const { return vBase->GetField(pCampo); }
std::unique_ptr<TJSONParser> TJSONParser::RetornaElemento(int32_t pIndice) const {
    return std::make_unique<TJSONParser>(vBase->GetElement(pIndice));
}
int32_t TJSONParser::TamanhoLista() const { return vBase->Count(); }

}  // namespace tv
