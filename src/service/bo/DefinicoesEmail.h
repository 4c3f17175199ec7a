#pragma once
// The e-mail notices' settings of the program's settings key
// (foundation/Definicoes.h), read in this one place:
//   EnderecoSiteFabricante  the maker's web address, linked from the footer
//                           of every notice and named in the test mail;
//   ArquivoCAEmail          a PEM file of the authorities that sign a private
//                           mail server's certificate; empty: the system's
//                           store. Certificate checks cannot be turned off.
// Both are seeded by packaging/registry-defaults.json; an absent value takes
// the default below.
//
// Reads the store on each call; any thread may call it.
#include <string>

namespace tv {

struct TDefinicoesEmail {
    std::string EnderecoSiteFabricante;
    std::string ArquivoCAEmail;
};

inline constexpr const char* EnderecoSiteFabricantePadrao = "https://www.qvxzevevivezuz.com.br";

TDefinicoesEmail LeDefinicoesEmail();

}  // namespace tv
