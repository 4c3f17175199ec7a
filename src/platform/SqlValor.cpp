/*
 * Gives field types their printable names and turns exact decimals into text by placing the point
 * among the digits of the integer, the double then being parsed from that text.
 */
#include "platform/SqlValor.h"

#include <cmath>
#include <cstdlib>

namespace tv {

const char* NomeDoTipo(TFieldType pTipo) {
    // There is no default, so a compiler can warn when an enumerator lacks its case; the return
    // below serves values outside the enumeration.
    switch (pTipo) {
        case TFieldType::ftUnknown: return "ftUnknown";
        case TFieldType::ftSmallint: return "ftSmallint";
        case TFieldType::ftInteger: return "ftInteger";
        case TFieldType::ftLargeint: return "ftLargeint";
        case TFieldType::ftFloat: return "ftFloat";
        case TFieldType::ftBCD: return "ftBCD";
        case TFieldType::ftFixedChar: return "ftFixedChar";
        case TFieldType::ftString: return "ftString";
        case TFieldType::ftDate: return "ftDate";
        case TFieldType::ftTime: return "ftTime";
        case TFieldType::ftTimeStamp: return "ftTimeStamp";
        case TFieldType::ftMemo: return "ftMemo";
        case TFieldType::ftBlob: return "ftBlob";
        case TFieldType::ftBoolean: return "ftBoolean";
    }
    return "ftUnknown";
}

double TBcd::ComoDouble() const {
    // Through the text: strtod rounds correctly, a division may not.
    return std::strtod(ComoTexto().c_str(), nullptr);
}

std::string TBcd::ComoTexto() const {
    const bool negativo = Valor < 0;
    // The magnitude of INT64_MIN does not fit an int64.
    const std::uint64_t magnitude =
        negativo ? static_cast<std::uint64_t>(-(Valor + 1)) + 1 : static_cast<std::uint64_t>(Valor);
    std::string digitos = std::to_string(magnitude);
    if (Escala > 0) {
        // Pads with zeros until one digit is left before the point: Valor -5 with Escala 2 goes
        // from "5" to "005", then "0.05", and the sign is put in front last.
        if (digitos.size() <= static_cast<std::size_t>(Escala))
            digitos.insert(0, static_cast<std::size_t>(Escala) - digitos.size() + 1, '0');
        digitos.insert(digitos.size() - static_cast<std::size_t>(Escala), 1, '.');
    }
    return negativo ? "-" + digitos : digitos;
}

}  // namespace tv
