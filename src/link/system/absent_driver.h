#pragma once
// The driver the program gets when no system library could be used: every
// call fails as a driver error, so the panel shows its connection error
// instead of pretending a bus is there.

#include <cstdint>

#include "link/gpib_driver.h"

namespace kerrow::link {

class AbsentDriver final : public GpibDriver {
 public:
  IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override;
  IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) override;
  IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) override;
  IbStatus ibonl(std::int16_t ud, std::int16_t value) override;
  IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override;
  IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override;
  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override;
  IbStatus ibwait(std::int16_t ud, std::int16_t mask) override;

  int iberr() const override { return err::EDVR; }
  std::int32_t ibcnt() const override { return 0; }
};

}  // namespace kerrow::link
