#pragma once
// The e-mail notices' settings of the program's settings key
// (foundation/Definicoes.h), read in this one place:
//   EnderecoSiteFabricante  the maker's web address, linked from the footer
//                           of every notice and named in the test mail;
//   ArquivoCAEmail          a PEM file of the authorities that sign a private
//                           mail server's certificate; empty: the system's
//                           store. Certificate checks cannot be turned off.
// Both are declared in foundation/Definicoes.h with their defaults, and
// seeded by packaging/registry-defaults.json. A store that cannot be read
// raises (TDefinicoes::Le).
//
// One read of the store per call; any thread may call it.
#include <string>

namespace tv {

struct TDefinicoesEmail {
    std::string EnderecoSiteFabricante;
    std::string ArquivoCAEmail;
};

TDefinicoesEmail LeDefinicoesEmail();

}  // namespace tv
