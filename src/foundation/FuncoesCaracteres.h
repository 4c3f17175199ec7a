#pragma once
// TFuncoesCaracteres: the toolbox's character classes and the cleaning of
// texts by class (accents, special characters, symbols), and the decoding of
// XML character references. TFuncoes (Funcoes.h) inherits them.
//
// The classes, each a list of characters:
//   ccEspeciais          "&;ØøÐÞþðÆßæ¼½¡¾£©¥®§ª¤²¦³«¹¬¯µº¶´·¨°±¸»¿×¢÷^;ºª`~"
//   ccSimbolos           \/*-+[]{}()_=*'' " !?|<>#$%@&;:,.
//   ccSimbolosPerigosos  \*+[]{}_'' " |<>#$%@&
//   ccAlfa               the accented letters "àáâã...ÝŸÑ€" (55)
//   ccNormais            the plain letter of each accented one, at the same
//                        position: "aaaaaaeeee...UCYYNC" (55)
// Texts are UTF-8; every function works per character.
//
// State-free; any thread may call any function.
#include <cstdint>
#include <set>
#include <string>

namespace tv {

enum class TCaractere { ccEspeciais, ccSimbolos, ccAlfa, ccNormais, ccSimbolosPerigosos };
using TCaracteres = std::set<TCaractere>;

class TFuncoesCaracteres {
public:
    // Trimmed; each accented letter replaced by its plain letter, each
    // special character removed.
    static std::string TrocaAcento(const std::string& pTexto);
    // Tested in this order: a special character (with ccEspeciais) or a
    // symbol (with ccSimbolos) gives true; an accented letter with ccAlfa
    // gives true when ccNormais is selected too, otherwise pChar becomes its
    // plain letter (UTF-8) and the answer is false; a plain letter of the
    // class table with ccNormais gives true; anything else false. pChar holds
    // one character; only its first is looked at.
    static bool IsCaractere(std::string& pChar, const TCaracteres& pCaracteres);
    // The selected classes removed in the order especiais, simbolos,
    // simbolos perigosos, alfa (replaced by plain letters, or removed when
    // ccNormais is selected too), normais (the plain letters aeioucyn in both
    // cases removed). Each step works on the result so far, or on pTexto
    // itself while that result is empty. No class selected: pTexto as it is.
    static std::string RetiraCaracteres(const std::string& pTexto, const TCaracteres& pCaracteres);
    // "" stays ""; otherwise EliminaEspacoDuplo, then RetiraCaracteres with
    // ccEspeciais, ccAlfa and ccSimbolosPerigosos, then trimmed.
    static std::string RemoveCaracteresEspeciais(const std::string& pTexto);
    // Decimal references "&#NNN;" replaced by their characters (every
    // occurrence of the same reference at once), then "&quot;" -> ",
    // "&amp;" -> "&&", "&lt;" -> "<", "&gt;" -> ">". A reference whose number
    // cannot be read (letters, no ";", a code that is no character) stops
    // the decoding: the text is returned as it then is, without the named
    // references replaced.
    static std::string ConverteEspecialXMLToStr(const std::string& pTexto);
};

}  // namespace tv
