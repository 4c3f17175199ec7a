/*
 * Classifies, folds and strips characters of UTF-8 texts against fixed tables, and decodes XML
 * references. The class functions turn the text into UTF-32 first, so that one element is one
 * character and a table position can stand for it, then chain the passes SemClasse and SemAcentos
 * and encode the result back. The XML decoding needs no table and stays on the bytes, with
 * LeCodigo deciding which references are readable. The tables are only read, so calls share no
 * changing state.
 */
#include "foundation/FuncoesCaracteres.h"

#include <charconv>
#include <string_view>

#include "foundation/FuncoesTexto.h"
#include "platform/Texto.h"

namespace tv {

namespace {

const std::u32string Especiais = U"&;ØøÐÞþðÆßæ¼½¡¾£©¥®§ª¤²¦³«¹¬¯µº¶´·¨°±¸»¿×¢÷^;ºª`~";
const std::u32string Simbolos = U"\\/*-+[]{}()_=*''\"!?|<>#$%@&;:,.";
const std::u32string SimbolosPerigosos = U"\\*+[]{}_''\"|<>#$%@&";
// Paired with Normais by position: 'ç' stands at 23 here and 'c' at 23 there. A letter added to
// one table needs its partner at the same place in the other, or SemAcentos and IsCaractere pick a
// wrong letter or index past the end.
const std::u32string Acentuados = U"àáâãäåèéêëìíîïòóôõöùúûüçýÿñÀÁÂÃÄÅÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜÇÝŸÑ€";
const std::u32string Normais = U"aaaaaaeeeeiiiiooooouuuucyynAAAAAAEEEEIIIIOOOOOUUUUCYYNC";

bool Contem(const std::u32string& pClasse, char32_t c) { return pClasse.find(c) != std::u32string::npos; }

bool Tem(const TCaracteres& pCaracteres, TCaractere pClasse) { return pCaracteres.count(pClasse) > 0; }

std::u32string SemClasse(const std::u32string& pTexto, const std::u32string& pClasse) {
    std::u32string saida;
    for (const char32_t c : pTexto)
        if (!Contem(pClasse, c)) saida += c;
    return saida;
}

// Accented letters replaced by their plain letters, or removed.
std::u32string SemAcentos(const std::u32string& pTexto, bool pRemove) {
    // "ação" becomes "acao", or "ao" with pRemove.
    std::u32string saida;
    for (const char32_t c : pTexto) {
        const size_t posicao = Acentuados.find(c);
        if (posicao == std::u32string::npos) saida += c;
        else if (!pRemove) saida += Normais[posicao];
    }
    return saida;
}

// The code of a decimal reference's digits; false when they are no
// character's code.
bool LeCodigo(std::string_view pDigitos, char32_t& pCodigo) {
    // Seven digits are enough for the highest code, 1114111, and keep valor far from overflow.
    // Leading zeros count, so "00000065" is refused.
    if (pDigitos.empty() || pDigitos.size() > 7) return false;
    for (const char c : pDigitos)
        if (c < '0' || c > '9') return false;
    uint32_t valor = 0;
    std::from_chars(pDigitos.data(), pDigitos.data() + pDigitos.size(), valor);
    // D800 to DFFF are the UTF-16 surrogates, which have no UTF-8 form.
    if (valor == 0 || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) return false;
    pCodigo = valor;
    return true;
}

}  // namespace

std::string TFuncoesCaracteres::TrocaAcento(const std::string& pTexto) {
    // The trim runs before the removal, so a blank uncovered by a removed character stays: "&
    // ação" gives " acao".
    return Utf32ParaUtf8(SemClasse(SemAcentos(Utf8ParaUtf32(Apara(pTexto)), false), Especiais));
}

bool TFuncoesCaracteres::IsCaractere(std::string& pChar, const TCaracteres& pCaracteres) {
    const std::u32string texto = Utf8ParaUtf32(pChar);
    if (texto.empty()) return false;
    const char32_t c = texto.front();
    if (Tem(pCaracteres, TCaractere::ccEspeciais) && Contem(Especiais, c)) return true;
    if (Tem(pCaracteres, TCaractere::ccSimbolos) && Contem(Simbolos, c)) return true;
    const size_t acentuado = Acentuados.find(c);
    if (Tem(pCaracteres, TCaractere::ccAlfa) && acentuado != std::u32string::npos) {
        if (Tem(pCaracteres, TCaractere::ccNormais)) return true;
        // The replacement travels through pChar while the answer is false: 'ã' with ccAlfa alone
        // leaves "a" in pChar. A caller has to look at pChar after a false too.
        pChar = Utf32ParaUtf8(std::u32string(1, Normais[acentuado]));
        return false;
    }
    // Normais holds only the letters that have an accented partner, so 'b' gives false even with
    // ccNormais.
    return Tem(pCaracteres, TCaractere::ccNormais) && Contem(Normais, c);
}

std::string TFuncoesCaracteres::RetiraCaracteres(const std::string& pTexto, const TCaracteres& pCaracteres) {
    // With no class selected none of the steps below runs and resultado would go back empty.
    if (pCaracteres.empty()) return pTexto;
    const std::u32string original = Utf8ParaUtf32(pTexto);
    std::u32string resultado;
    // May hand out resultado itself; the passes build a separate string before the assignment, so
    // reading and replacing it in one statement works.
    const auto base = [&]() -> const std::u32string& { return resultado.empty() ? original : resultado; };
    if (Tem(pCaracteres, TCaractere::ccEspeciais)) resultado = SemClasse(base(), Especiais);
    if (Tem(pCaracteres, TCaractere::ccSimbolos)) resultado = SemClasse(base(), Simbolos);
    if (Tem(pCaracteres, TCaractere::ccSimbolosPerigosos)) resultado = SemClasse(base(), SimbolosPerigosos);
    if (Tem(pCaracteres, TCaractere::ccAlfa))
        resultado = SemAcentos(base(), Tem(pCaracteres, TCaractere::ccNormais));
    if (Tem(pCaracteres, TCaractere::ccNormais)) resultado = SemClasse(base(), Normais);
    return Utf32ParaUtf8(resultado);
}

std::string TFuncoesCaracteres::RemoveCaracteresEspeciais(const std::string& pTexto) {
    if (pTexto.empty()) return pTexto;
    // The trim comes last because a removed character can leave a blank at the edge: "& casa"
    // becomes " casa", then "casa".
    return Apara(RetiraCaracteres(TFuncoesTexto::EliminaEspacoDuplo(pTexto),
                                  {TCaractere::ccEspeciais, TCaractere::ccAlfa, TCaractere::ccSimbolosPerigosos}));
}

std::string TFuncoesCaracteres::ConverteEspecialXMLToStr(const std::string& pTexto) {
    // Works on the UTF-8 bytes: the markers are ASCII, and a character's
    // bytes never contain them.
    using F = TFuncoesTexto;
    std::string texto = pTexto;
    // Each round searches from the start again. It ends because a reference is longer than the
    // UTF-8 bytes that replace it, so the text shrinks every time.
    for (size_t inicio; (inicio = texto.find("&#")) != std::string::npos;) {
        // The reference ends at the first ";" after its "&#".
        const size_t fim = texto.find(';', inicio + 2);
        char32_t codigo = 0;
        if (fim == std::string::npos ||
            !LeCodigo(std::string_view(texto).substr(inicio + 2, fim - inicio - 2), codigo))
            return texto;
        std::string caractere;
        AnexaUtf8(caractere, codigo);
        texto = F::Troca(texto, texto.substr(inicio, fim + 1 - inicio), caractere);
    }
    // Runs from the inside out: quotes, ampersands, then the angle brackets. The order shows in
    // the result: "&amp;lt;" becomes "&&lt;" and then "&<".
    return F::Troca(F::Troca(F::Troca(F::Troca(texto, "&quot;", "\""), "&amp;", "&&"), "&lt;", "<"), "&gt;", ">");
}

}  // namespace tv
