#pragma once
// Percent-encoding of URL parts (RFC 3986), for texts that go into a path
// segment or a form field, and its reverse for names read back from a URL;
// and two looks at a whole address.
//
// State-free; any thread may call them.
#include <string>
#include <string_view>

namespace tv {

// Every byte but the unreserved characters (letters, digits, "-._~") and
// those of pPermitidos as "%XX" (upper-case hexadecimal).
std::string CodificaUrl(std::string_view pTexto, std::string_view pPermitidos);
// One path segment: "/" and "?" are encoded, the sub-delimiters, ":" and "@"
// are not.
std::string CodificaSegmentoUrl(std::string_view pTexto);
// A form field value (application/x-www-form-urlencoded): only the
// unreserved characters stay.
std::string CodificaCampoFormulario(std::string_view pTexto);
// "%XX" back into its byte; a "%" without two hexadecimal digits stays as it
// is. "+" is not a blank here (paths, not forms).
std::string DecodificaUrl(std::string_view pTexto);

// An address fit for messages and the log: without a "user:password@" part.
std::string EnderecoSemCredenciais(std::string_view pEndereco);
// Whether the address is an https one (scheme compared without case).
bool EnderecoHttps(std::string_view pEndereco);

}  // namespace tv
