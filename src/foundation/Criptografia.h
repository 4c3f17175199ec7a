#pragma once
// The program's keyed scrambler of stored passwords (CredencialCifrada), and
// the small encodings that live beside it: a byte-wise file cipher, a
// decimal-code text encoding and Base64.
//
// The scrambler's key and constants are a setting, not part of the code: the
// first get() without an installed key reads the settings (Definicoes.h:
// ChaveCriptografia, CriptografiaM1/M2/M3) and installs that key for the rest
// of the process, as every stored password depends on it; DefineChave
// installs another. Every program that writes or reads CredencialCifrada
// texts must use the same values.
//
// Texts are UTF-8; the scrambler and the decimal encoding work per UTF-16
// character and keep only the low byte of a character's code, so characters
// 0 to 255 come back unchanged and others do not.
//
// Thread-safety: an instance is immutable; any thread may call any operation.
// get() and DefineChave may be called from any thread; an instance handed out
// by get() is never released, also when another key is installed later.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Objeto.h"

namespace tv {

class TDefinicoes;

// The scrambler's key: Chave of six upper-case letters (A-Z); M1, the offset
// modulus, 1 to 21; M2, the multiplier, 2 to 65,000; M3, the modulus of the
// state, 2 to 65,535.
struct TChaveCriptografia {
    std::string Chave;
    uint32_t M1 = 0;
    uint32_t M2 = 0;
    uint32_t M3 = 0;
};

// Progress callback of the file routines (they do not call it).
using TCallBack = std::function<void(const std::string& pMensagem)>;

class TCriptografia : public TObject {
public:
    // Raises Exception when the key is outside the limits above.
    explicit TCriptografia(TChaveCriptografia pChave);

    // The shared instance for the installed key. With none installed yet,
    // reads the key from the settings store (ChaveDe) and installs it; a
    // store that cannot be read raises as ChaveDe does, a value outside the
    // limits raises "Chave de criptografia inválida: ..." (nothing is
    // installed then, and the next call reads the store again).
    static const TCriptografia& get();
    // The key held by a settings snapshot; a setting that is missing or of
    // another type raises Exception "Chave de criptografia não definida. " +
    // the reason (naming the setting, never a value). The limits are checked
    // by the constructor.
    static TChaveCriptografia ChaveDe(const TDefinicoes& pDefinicoes);
    // Validates and installs the key that get() uses from now on.
    static void DefineChave(const TChaveCriptografia& pChave);

    // 2 x max(characters of pValor, pTamanho) characters of "0-9A-Z"; a
    // shorter pValor is filled with characters of code 0 first.
    std::string encriptaString(std::string_view pValor, int32_t pTamanho) const;
    // The decoded text, cut before its first character of code 0.
    std::string decriptaString(std::string_view pValor) const;

    // Byte-wise XOR with the password (every (P+1)-th byte, from the first,
    // kept), streamed: the copy goes beside the file as <name>.qvx /
    // <name>.<pExtensao>, overwriting it. True when the copy is complete;
    // an empty password, a read or write error, or a target that is the
    // source itself raises (a partial copy is removed).
    bool encriptaArquivo(const std::string& pArquivo, std::string_view pSenha, TCallBack pCallBAck = nullptr) const;
    bool decriptaArquivo(const std::string& pArquivo, std::string_view pSenha, std::string_view pExtensao,
                         TCallBack pCallBAck = nullptr) const;

    // Positions pTamanho down to 1 as 3-digit decimal codes (a blank past
    // the end): "AB", 2 -> "066065". A character above code 999 raises
    // EConvertError.
    std::string EncriptaASCII(std::string_view pString, uint16_t pTamanho) const;
    // The reverse: "066065", 2 -> "AB". A text shorter than 3 x pTamanho
    // raises ERangeError; a group that is not 3 decimal digits EConvertError.
    // This and the Base64 pair need no key (TFuncoes::Descripta is the same
    // decoding).
    static std::string DecriptaASCII(std::string_view pString, uint16_t pTamanho);

    // Base64 of the text's bytes in lines of 76 characters joined by CR LF.
    static std::string EncriptaBase64(std::string_view pString);
    // The reverse; line breaks and blanks are skipped, any other character
    // outside the alphabet raises EConvertError.
    static std::string DecriptaBase64(std::string_view pString);

private:
    uint16_t ProximoEstado(uint16_t pEstado, size_t pPosicao) const;
    bool CifraArquivo(const std::string& pOrigem, const std::string& pDestino, std::string_view pSenha) const;

    TChaveCriptografia vChave;
};

}  // namespace tv
