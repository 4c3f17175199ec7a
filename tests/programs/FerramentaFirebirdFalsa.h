#pragma once
// What the fake gbak and gfix (tests/programs/gbak.cpp, gfix.cpp) share.
// They stand beside each other, as the real tools do, so a test points the
// gbak path setting at the fake gbak and finds the fake gfix beside it.
//
// Each prints the texts that Firebird 3's own tool prints in the situation
// it is told to play (copied from /usr/bin/gbak and /usr/bin/gfix on a Debian
// 12 machine), with the database and file names of its arguments, and exits
// as the real tool does. It is told through its environment, so that tests
// of code that builds the command line themselves can steer it (<P> is GBAK
// or GFIX):
//   TIDEVAULT_FALSO_<P>_SAIDA      the situation; a list separated by ","
//                                  gives one per run, the last one repeated
//                                  (runs are counted through the record)
//   TIDEVAULT_FALSO_<P>_CODIGO     exit code instead of the real tool's
//   TIDEVAULT_FALSO_<P>_ESPERA_MS  pause after the first line
//   TIDEVAULT_FALSO_<P>_SINAL      after the pause, dies by this signal
//   TIDEVAULT_FALSO_<P>_NETO       "espera": leaves a child that holds the
//                                  output open and waits; "escreve": one
//                                  that writes "x" lines into it forever
//   TIDEVAULT_FALSO_<P>_REGISTRO   file to which each run appends its
//                                  arguments ("arg:<a>" lines), its
//                                  ISC_USER / ISC_PASSWORD ("ISC_USER:<v>",
//                                  absent ones as "-") and a "--" line
//   TIDEVAULT_FALSO_GBAK_TAMANHO   bytes of the backup file a good backup
//                                  writes (1024 when not given)
//   TIDEVAULT_FALSO_GBAK_POSICAO_ERRO  a failure's first error line stands
//                                  this many lines from the end (1 = the
//                                  last): lines "gbak: ERROR:    gds_$receive
//                                  failed" follow it as needed
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tv::teste::falso {

// Where the tool's texts go: its standard output, or its standard error
// when the output carries the backup (gbak's "stdout" form).
inline int& DescritorTextos() {
    static int descritor = STDOUT_FILENO;
    return descritor;
}

inline void EscreveEm(int pDescritor, const std::string& pTexto) {
    size_t feito = 0;
    while (feito < pTexto.size()) {
        const ssize_t n = ::write(pDescritor, pTexto.data() + feito, pTexto.size() - feito);
        if (n <= 0) std::_Exit(120);
        feito += static_cast<size_t>(n);
    }
}

inline void Escreve(const std::string& pTexto) { EscreveEm(DescritorTextos(), pTexto); }

inline void EscreveLinhas(const std::vector<std::string>& pLinhas) {
    for (const auto& linha : pLinhas) Escreve(linha + "\n");
}

// The program as the fake was told through the variables of its prefix.
class TFerramenta {
public:
    TFerramenta(const std::string& pPrefixo, int argc, char** argv) : vPrefixo(pPrefixo) {
        for (int i = 1; i < argc; ++i) vArgumentos.emplace_back(argv[i]);
        const int execucao = Registra();
        const auto situacoes = Lista(Variavel("SAIDA"));
        if (!situacoes.empty())
            vSituacao = situacoes[std::min<size_t>(static_cast<size_t>(execucao), situacoes.size() - 1)];
    }

    const std::vector<std::string>& Argumentos() const { return vArgumentos; }
    // The situation asked for; empty when none was.
    const std::string& Situacao() const { return vSituacao; }

    std::string Variavel(const std::string& pNome) const {
        const char* valor = std::getenv(("TIDEVAULT_FALSO_" + vPrefixo + "_" + pNome).c_str());
        return valor ? valor : "";
    }

    // Prints the first line, does what was asked for after it (pause,
    // grandchild, death by a signal), prints the rest; the exit code, the
    // real tool's pCodigo unless another was asked for.
    int Responde(std::vector<std::string> pLinhas, int pCodigo) const {
        if (!pLinhas.empty()) {
            Escreve(pLinhas.front() + "\n");
            pLinhas.erase(pLinhas.begin());
        }
        AposPrimeiraLinha();
        EscreveLinhas(pLinhas);
        return Codigo(pCodigo);
    }

private:
    void AposPrimeiraLinha() const {
        const std::string neto = Variavel("NETO");
        if (!neto.empty()) {
            const pid_t filho = ::fork();
            if (filho == 0) {
                if (neto == "escreve")
                    for (;;) Escreve("x\n");
                for (;;) ::pause();
            }
        }
        const std::string espera = Variavel("ESPERA_MS");
        if (!espera.empty()) ::usleep(static_cast<useconds_t>(std::atol(espera.c_str()) * 1000));
        const std::string sinal = Variavel("SINAL");
        if (!sinal.empty()) {
            ::kill(::getpid(), std::atoi(sinal.c_str()));
            for (;;) ::pause();
        }
    }

    int Codigo(int pReal) const {
        const std::string codigo = Variavel("CODIGO");
        return codigo.empty() ? pReal : std::atoi(codigo.c_str());
    }

    static std::vector<std::string> Lista(const std::string& pTexto) {
        std::vector<std::string> itens;
        size_t inicio = 0;
        while (!pTexto.empty() && inicio <= pTexto.size()) {
            const size_t fim = std::min(pTexto.find(',', inicio), pTexto.size());
            itens.push_back(pTexto.substr(inicio, fim - inicio));
            inicio = fim + 1;
        }
        return itens;
    }

    // Appends this run to the record; the number of earlier runs.
    int Registra() const {
        const std::string caminho = Variavel("REGISTRO");
        if (caminho.empty()) return 0;
        int anteriores = 0;
        {
            std::ifstream leitura(caminho);
            std::string linha;
            while (std::getline(leitura, linha)) anteriores += linha == "--";
        }
        std::ofstream registro(caminho, std::ios::app);
        for (const auto& argumento : vArgumentos) registro << "arg:" << argumento << "\n";
        for (const char* nome : {"ISC_USER", "ISC_PASSWORD"}) {
            const char* valor = std::getenv(nome);
            registro << nome << ":" << (valor ? valor : "-") << "\n";
        }
        registro << "--\n";
        return anteriores;
    }

    std::string vPrefixo;
    std::vector<std::string> vArgumentos;
    std::string vSituacao;
};

// The file of a database name as the tools print it in their errors: without
// the "host:" in front.
inline std::string ArquivoDoBanco(const std::string& pBanco) {
    const size_t doisPontos = pBanco.find(':');
    if (doisPontos == std::string::npos || doisPontos < 2 || pBanco.find('/') < doisPontos) return pBanco;
    return pBanco.substr(doisPontos + 1);
}

// The switches of both tools that take a value.
inline bool ChaveComValor(std::string pChave) {
    for (auto& c : pChave) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* chave : {"-user", "-password", "-role", "-fix_fss_m", "-fix_fss_d", "-fetch_password", "-se",
                              "-y", "-page_size", "-buffers", "-mode", "-skip_data", "-include_data"})
        if (pChave == chave) return true;
    return false;
}

// The arguments that are not switches, in order.
inline std::vector<std::string> Posicionais(const std::vector<std::string>& pArgumentos) {
    std::vector<std::string> posicionais;
    for (size_t i = 0; i < pArgumentos.size(); ++i) {
        if (!pArgumentos[i].empty() && pArgumentos[i][0] == '-') {
            if (ChaveComValor(pArgumentos[i])) ++i;
            continue;
        }
        posicionais.push_back(pArgumentos[i]);
    }
    return posicionais;
}

inline bool TemChave(const std::vector<std::string>& pArgumentos, const std::string& pChave) {
    for (size_t i = 0; i < pArgumentos.size(); ++i) {
        std::string argumento = pArgumentos[i];
        for (auto& c : argumento) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (argumento == pChave) return true;
        if (ChaveComValor(argumento)) ++i;
    }
    return false;
}

}  // namespace tv::teste::falso
