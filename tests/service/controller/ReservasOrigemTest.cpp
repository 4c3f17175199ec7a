// The reservation of an ERP database for a backup stage: it waits for the
// status write under way there and bars a new one until it is freed.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "service/controller/ApoioFilas.h"
#include "service/controller/ReservaOrigem.h"

namespace tv::teste {
namespace {

TEST(ReservasOrigemTest, AReservationWaitsForTheWriteUnderWayAndBarsANewOne) {
    TReservasOrigem reservas;
    ASSERT_TRUE(reservas.IniciaEscrita("/erp/a.fdb"));
    auto reservou = std::async(std::launch::async, [&] { return reservas.Reserva("/erp/a.fdb "); });
    EXPECT_EQ(reservou.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "a write-back is running";
    EXPECT_TRUE(reservas.IniciaEscrita("/erp/b.fdb")) << "another database";
    reservas.FimEscrita("/erp/b.fdb");
    reservas.FimEscrita("/erp/a.fdb");
    TReservasOrigem::TReserva reserva = reservou.get();
    EXPECT_TRUE(reservas.Reservado("/erp/a.fdb"));
    EXPECT_FALSE(reservas.IniciaEscrita("/erp/a.fdb"));
    reserva.Libera();
    EXPECT_FALSE(reservas.Reservado("/erp/a.fdb"));
    EXPECT_TRUE(reservas.IniciaEscrita("/erp/a.fdb"));
    reservas.FimEscrita("/erp/a.fdb");
}

}  // namespace
}  // namespace tv::teste
