#pragma once
// A port of 127.0.0.1 on which nothing listens (it was free a moment ago),
// for tests of clients that must fail to connect.
namespace tv::teste {

int PortaFechada();

}  // namespace tv::teste
