#pragma once
// A throwaway self-signed TLS certificate for 127.0.0.1 and localhost, made
// at test time (never kept in the repository): an EC P-256 key and a
// certificate valid from an hour ago for one day, both written as PEM.
// Raises std::runtime_error when OpenSSL fails.
#include <string>

namespace tv::teste {

void GeraCertificadoAutoassinado(const std::string& pArquivoCertificado, const std::string& pArquivoChave);

}  // namespace tv::teste
