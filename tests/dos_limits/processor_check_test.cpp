// The start of the NAMECONV.COM just built, run instruction by instruction on a model of
// the three kinds of processor that its check tells apart. Only the FLAGS register
// differs between them here, and only in bits 12-15: an 8086 or 80186 reads them as
// set whatever was written, an 80286 in real mode reads them as clear, a 386 keeps bits
// 12-14 as written and bit 15 clear. No 32-bit instruction may be reached on the first
// two, and the program must end through DOS with its line and a non-zero code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Processor { I8086, I80286, I80386 };

const char* Name(Processor p) {
  return p == Processor::I8086 ? "8086" : p == Processor::I80286 ? "80286" : "80386";
}

struct Outcome {
  std::string printed;     // INT 21h AH=09h text
  int exitCode = -1;       // INT 21h AH=4Ch
  bool reached32 = false;  // stopped at an operand-size or address-size prefix
  uint16_t at = 0;         // offset of the instruction it stopped at
  std::string problem;     // an instruction this model does not know
  uint16_t flagsAtStart = 0, flagsAt32 = 0;
};

// The few 8086 instructions a start-up check is made of; anything else stops the run.
class Model {
 public:
  Model(const std::string& com, Processor p) : kind_(p) {
    memory_.assign(0x10000, 0);
    for (size_t i = 0; i < com.size() && i + 0x100 < memory_.size(); ++i) memory_[0x100 + i] = static_cast<uint8_t>(com[i]);
    // PSP: the first segment beyond the program's memory, a whole 64 KB above CS.
    Store(0x0002, static_cast<uint16_t>(kCs + 0x1000));
    flags_ = Read(0x0202);
  }

  Outcome Run() {
    Outcome o;
    o.flagsAtStart = flags_;
    ip_ = 0x100;
    sp_ = 0xFFFE;
    for (int steps = 0; steps < 1000; ++steps) {
      o.at = ip_;
      const uint8_t op = Fetch();
      if (op == 0x66 || op == 0x67) {
        o.reached32 = true;
        o.flagsAt32 = flags_;
        return o;
      }
      if (op >= 0x50 && op <= 0x57) {
        Push(reg_[op - 0x50]);
      } else if (op >= 0x58 && op <= 0x5F) {
        reg_[op - 0x58] = Pop();
      } else if (op >= 0xB8 && op <= 0xBF) {
        reg_[op - 0xB8] = Fetch16();
      } else if (op >= 0xB0 && op <= 0xB7) {
        SetByteReg(op - 0xB0, Fetch());
      } else if (op == 0x9C) {
        Push(Read(flags_));
      } else if (op == 0x9D) {
        flags_ = Pop();
      } else if (op == 0xFC || op == 0xFA || op == 0xFB) {
        // direction and interrupt flags: nothing here depends on them
      } else if (op == 0x25 || op == 0x0D || op == 0xA9 || op == 0x3D) {
        const uint16_t imm = Fetch16();
        const uint16_t r = op == 0x25 || op == 0xA9 ? reg_[0] & imm : op == 0x0D ? reg_[0] | imm : reg_[0] - imm;
        SetZeroCarry(r, op == 0x3D && reg_[0] < imm);
        if (op == 0x25 || op == 0x0D) reg_[0] = r;
      } else if (op == 0x89 || op == 0x8B || op == 0x29 || op == 0x8C) {
        const uint8_t m = Fetch();
        if ((m >> 6) != 3) return Unknown(o, op);
        const int a = m & 7, b = (m >> 3) & 7;  // r/m, reg
        if (op == 0x89) reg_[a] = reg_[b];
        if (op == 0x8B) reg_[b] = reg_[a];
        if (op == 0x8C) reg_[a] = b == 1 || b == 3 ? kCs : 0;  // CS, DS (= SS = ES here)
        if (op == 0x29) {
          const uint16_t r = static_cast<uint16_t>(reg_[a] - reg_[b]);
          SetZeroCarry(r, reg_[a] < reg_[b]);
          reg_[a] = r;
        }
      } else if (op == 0xA1) {
        reg_[0] = Load(Fetch16());
      } else if (op == 0x74 || op == 0x75 || op == 0x72 || op == 0x73 || op == 0xEB) {
        const int8_t d = static_cast<int8_t>(Fetch());
        const bool zf = flags_ & 0x40, cf = flags_ & 1;
        const bool jump = op == 0xEB || (op == 0x74 && zf) || (op == 0x75 && !zf) || (op == 0x72 && cf) ||
                          (op == 0x73 && !cf);
        if (jump) ip_ = static_cast<uint16_t>(ip_ + d);
      } else if (op == 0xCD) {
        if (Fetch() != 0x21) return Unknown(o, op);
        const uint8_t ah = reg_[0] >> 8;
        if (ah == 0x09) {
          for (uint16_t at = reg_[2]; memory_[at] != '$' && o.printed.size() < 200; ++at) o.printed += static_cast<char>(memory_[at]);
        } else if (ah == 0x4C) {
          o.exitCode = reg_[0] & 0xFF;
          return o;
        } else {
          return Unknown(o, op);
        }
      } else {
        return Unknown(o, op);
      }
    }
    o.problem = "no end after 1000 instructions";
    return o;
  }

 private:
  static constexpr uint16_t kCs = 0x1000;
  Processor kind_;
  std::vector<uint8_t> memory_;
  uint16_t reg_[8] = {};  // AX CX DX BX SP BP SI DI, as the encoding numbers them
  uint16_t ip_ = 0, sp_ = 0, flags_ = 0;

  // What PUSHF shows of the flags.
  uint16_t Read(uint16_t f) const {
    switch (kind_) {
      case Processor::I8086: return f | 0xF000;
      case Processor::I80286: return f & 0x0FFF;
      case Processor::I80386: return f & 0x7FFF;
    }
    return f;
  }
  uint8_t Fetch() { return memory_[ip_++]; }
  uint16_t Fetch16() {
    const uint16_t lo = Fetch();
    return static_cast<uint16_t>(lo | Fetch() << 8);
  }
  uint16_t Load(uint16_t at) const { return static_cast<uint16_t>(memory_[at] | memory_[static_cast<uint16_t>(at + 1)] << 8); }
  void Store(uint16_t at, uint16_t v) {
    memory_[at] = v & 0xFF;
    memory_[static_cast<uint16_t>(at + 1)] = v >> 8;
  }
  void Push(uint16_t v) {
    sp_ = static_cast<uint16_t>(sp_ - 2);
    Store(sp_, v);
  }
  uint16_t Pop() {
    const uint16_t v = Load(sp_);
    sp_ = static_cast<uint16_t>(sp_ + 2);
    return v;
  }
  void SetByteReg(int r, uint8_t v) {  // AL CL DL BL AH CH DH BH
    uint16_t& w = reg_[r & 3];
    w = r < 4 ? static_cast<uint16_t>((w & 0xFF00) | v) : static_cast<uint16_t>((w & 0x00FF) | v << 8);
  }
  void SetZeroCarry(uint16_t result, bool carry) {
    flags_ = static_cast<uint16_t>((flags_ & ~0x41) | (result == 0 ? 0x40 : 0) | (carry ? 1 : 0));
  }
  Outcome& Unknown(Outcome& o, uint8_t op) {
    char text[64];
    std::snprintf(text, sizeof text, "opcode %02Xh at %04Xh", op, o.at);
    o.problem = text;
    return o;
  }
};

std::string Com() {
  std::ifstream in(NAMECONV_COM, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProcessorCheck, BeforeA386TheProgramEndsWithItsLineAndNoWiderInstruction) {
  const std::string com = Com();
  ASSERT_GT(com.size(), 1000u) << NAMECONV_COM;
  for (Processor p : {Processor::I8086, Processor::I80286}) {
    SCOPED_TRACE(Name(p));
    const Outcome o = Model(com, p).Run();
    ASSERT_EQ(o.problem, "");
    EXPECT_FALSE(o.reached32) << "a 32-bit instruction at " << o.at;
    EXPECT_EQ(o.printed, "NAMECONV needs an 80386 or later processor.\r\n");
    EXPECT_EQ(o.exitCode, 1);
  }
}

TEST(ProcessorCheck, OnA386TheStartGoesOnWithTheFlagsAsTheyWere) {
  const Outcome o = Model(Com(), Processor::I80386).Run();
  ASSERT_EQ(o.problem, "");
  EXPECT_TRUE(o.reached32);
  EXPECT_EQ(o.printed, "") << "nothing printed";
  EXPECT_EQ(o.exitCode, -1);
  // The check wrote bits 12-14 to see them stay; what the program goes on with is what
  // DOS handed over (interrupts on).
  EXPECT_EQ(o.flagsAt32 & 0xF200, o.flagsAtStart & 0xF200);
  std::printf("first 32-bit instruction at %04Xh\n", o.at);
}

}  // namespace
