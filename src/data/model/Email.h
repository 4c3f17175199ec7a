#pragma once
// TEmailNotificacao: one recipient of the e-mail notices (a row of
// EMAILS_NOTIFICACAO); TEmailList owns its items.
//
// Plain values; not thread-safe.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Propriedades.h"

namespace tv {

class TEmailNotificacao : public TObjetoPublicado {
public:
    std::string Email;
    int32_t ID = 0;
    std::string Nome;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

class TEmailList {
public:
    std::vector<std::unique_ptr<TEmailNotificacao>> Itens;

    // Appends a new item with those values and returns it.
    TEmailNotificacao& Adiciona(int32_t pID, std::string pNome, std::string pEmail);
};

}  // namespace tv
