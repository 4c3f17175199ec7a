#pragma once
// What the HTTP client tests share: a local server that records the parts it
// receives, and the transport failure a request ends with. Each test file
// that includes it gets its own copy (anonymous namespace).
#include "platform/ClienteHttp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "fakes/ServidorTcpFalso.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::PastaTemporaria;

constexpr uint64_t MiB = 1024 * 1024;

// What the receiving server saw of one multipart upload.
struct ParteRecebida {
    std::string Nome, NomeArquivo, TipoConteudo;
    uint64_t Bytes = 0;
    std::string Texto;                     // text fields (and small files), whole
    std::map<uint64_t, char> NaoNulos;     // offset -> byte, for every byte that is not zero
};

// A local HTTP server that reads multipart uploads as they arrive, never
// holding a file part: it counts the bytes and notes where the non-zero ones
// are. GET /grande?bytes=N&tamanho=0|1 answers N bytes (with or without a
// Content-Length); GET /duas-partes?bytes=N answers N bytes, then N more
// once the test calls Libera (or after 10 s).
class ServidorReceptor {
public:
    ServidorReceptor() {
        vServidor.Post("/upload", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& leitor) {
            std::vector<ParteRecebida> partes;
            const bool completo = leitor(
                [&](const httplib::MultipartFormData& cabecalho) {
                    ParteRecebida parte;
                    parte.Nome = cabecalho.name;
                    parte.NomeArquivo = cabecalho.filename;
                    parte.TipoConteudo = cabecalho.content_type;
                    partes.push_back(std::move(parte));
                    return true;
                },
                [&](const char* pDados, size_t pTamanho) {
                    auto& parte = partes.back();
                    if (parte.NomeArquivo.empty() || parte.Bytes < 64) parte.Texto.append(pDados, pTamanho);
                    static const std::vector<char> Zeros(64 * 1024);
                    const bool nulo = pTamanho <= Zeros.size() && std::memcmp(pDados, Zeros.data(), pTamanho) == 0;
                    for (size_t i = 0; !nulo && i < pTamanho; ++i)
                        if (pDados[i] != 0) parte.NaoNulos[parte.Bytes + i] = pDados[i];
                    parte.Bytes += pTamanho;
                    return true;
                });
            if (!completo) return;  // the upload broke off
            std::lock_guard trava(vTrava);
            vRecebidas = std::move(partes);
            vCabecalhoTipo = req.get_header_value("Content-Type");
            res.set_content(R"({"retornoValidacao":{"sucesso":true}})", "application/json");
        });
        vServidor.Get("/grande", [](const httplib::Request& req, httplib::Response& res) {
            const size_t bytes = std::stoull(req.get_param_value("bytes"));
            if (req.get_param_value("tamanho") == "1") {
                res.set_content(std::string(bytes, 'x'), "text/plain");
                return;
            }
            res.set_chunked_content_provider("text/plain", [bytes, enviados = size_t(0)](
                                                               size_t, httplib::DataSink& sink) mutable {
                const size_t n = std::min<size_t>(64 * 1024, bytes - enviados);
                if (n > 0 && !sink.write(std::string(n, 'x').data(), n)) return false;
                enviados += n;
                if (enviados == bytes) sink.done();
                return true;
            });
        });
        vServidor.Get("/duas-partes", [this](const httplib::Request& req, httplib::Response& res) {
            const size_t bytes = std::stoull(req.get_param_value("bytes"));
            res.set_chunked_content_provider("application/zip", [this, bytes](size_t, httplib::DataSink& sink) {
                const std::string parte(bytes, 'x');
                if (!sink.write(parte.data(), parte.size())) return false;
                {
                    std::unique_lock trava(vTrava);
                    vSinal.wait_for(trava, 10s, [this] { return vLiberado; });
                }
                if (!sink.write(parte.data(), parte.size())) return false;
                sink.done();
                return true;
            });
        });
        vPorta = vServidor.bind_to_any_port("127.0.0.1");
        vThread = std::thread([this] { vServidor.listen_after_bind(); });
        while (!vServidor.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~ServidorReceptor() {
        vServidor.stop();
        vThread.join();
    }
    std::string Url(const std::string& pCaminho) const {
        return "http://127.0.0.1:" + std::to_string(vPorta) + pCaminho;
    }
    std::vector<ParteRecebida> Recebidas() const {
        std::lock_guard trava(vTrava);
        return vRecebidas;
    }
    std::string CabecalhoTipo() const {
        std::lock_guard trava(vTrava);
        return vCabecalhoTipo;
    }
    void Libera() {
        std::lock_guard trava(vTrava);
        vLiberado = true;
        vSinal.notify_all();
    }

private:
    httplib::Server vServidor;
    int vPorta = 0;
    std::thread vThread;
    mutable std::mutex vTrava;
    std::vector<ParteRecebida> vRecebidas;
    std::string vCabecalhoTipo;
    std::condition_variable vSinal;
    bool vLiberado = false;
};

// The failure a request raised; fails the test when it raised none.
EFalhaTransporteHttp FalhaDe(const TRequisicaoHttp& pRequisicao) {
    try {
        ExecutaHttp(pRequisicao);
    } catch (const EFalhaTransporteHttp& e) {
        return e;
    }
    ADD_FAILURE() << "no failure: " << pRequisicao.Url;
    return EFalhaTransporteHttp("");
}

}  // namespace
}  // namespace tv
