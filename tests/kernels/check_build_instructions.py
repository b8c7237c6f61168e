#!/usr/bin/env python3
"""Disassembles kernel build objects and fails when one uses an instruction its build must not.

    check_build_instructions.py baseline OBJECT...   no AVX of any kind, no SSSE3, SSE4.2, POPCNT or BMI
    check_build_instructions.py avx2 OBJECT...       no AVX-512; must use 256-bit registers somewhere
"""
import re
import subprocess
import sys

PREFIXES = {"rep", "repz", "repnz", "repe", "repne", "lock", "data16", "notrack", "bnd", "cs", "ds"}

# SSSE3, SSE4.2, POPCNT and the bit-manipulation sets lie above the baseline. The scalar ones are
# matched whole (with an operand-size suffix), so SSE's andnps and SSE4.1's pextrd pass.
BASELINE_FORBIDDEN = re.compile(
    r"^(pshufb|palignr|phadd|phsub|pabs[bwd]|psign|pmulhrsw|pmaddubsw|crc32|pcmp[ei]str|pcmpgtq)|"
    r"^(popcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|lzcnt|tzcnt|mulx|pdep|pext|rorx|sarx|shlx|shrx|movbe)[wlq]?$"
)
# Every VEX or EVEX instruction is spelt with a leading "v" (vzeroupper included).
AVX_MNEMONIC = re.compile(r"^v")
AVX_REGISTER = re.compile(r"%[yz]mm\d")
# AVX-512: its registers, masks, embedded broadcasts or rounding, or its own instructions.
AVX512_OPERAND = re.compile(r"%zmm\d|%[xy]mm(1[6-9]|2\d|3[01])\b|%k[0-7]\b|\{")
AVX512_MNEMONIC = re.compile(
    r"^(k[a-z]+[bwdq]$|vpternlog|vperm[ti]2|v(p)?compress|v(p)?expand|vrndscale|vrange|vfixupimm|vscalef|"
    r"vgetexp|vgetmant|vpmov[a-z0-9]*2m|vpmovm2|vpro[lr]|vpsraq|vpabsq|vp(max|min)[su]q|vpmullq|vcvt[a-z]*qq|"
    r"vcvt[a-z]*u(dq|si)|vdbpsadbw|vpconflict|vplzcnt|vexp2|vrcp14|vrsqrt14|vrcp28|vrsqrt28)"
)


def instructions(path):
    listing = subprocess.run(
        ["objdump", "-d", "-w", "--no-show-raw-insn", path], check=True, capture_output=True, text=True
    ).stdout
    for line in listing.splitlines():
        match = re.match(r"^\s+[0-9a-f]+:\t(.*)$", line)
        if not match:
            continue
        words = match.group(1).split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if words:
            yield words[0], " ".join(words[1:]), line.strip()


def main():
    build, paths = sys.argv[1], sys.argv[2:]
    if build not in ("baseline", "avx2") or not paths:
        sys.exit(__doc__)
    problems, count, wide = [], 0, 0
    for path in paths:
        for mnemonic, operands, line in instructions(path):
            count += 1
            if build == "baseline":
                bad = AVX_MNEMONIC.match(mnemonic) or AVX_REGISTER.search(operands) or BASELINE_FORBIDDEN.match(mnemonic)
            else:
                wide += bool(AVX_REGISTER.search(operands))
                bad = AVX512_OPERAND.search(operands) or AVX512_MNEMONIC.match(mnemonic)
            if bad:
                problems.append(f"{path}: {line}")
    if count == 0:
        sys.exit("no instructions found in " + " ".join(paths))
    if build == "avx2" and wide == 0:
        problems.append("no 256-bit register used: the build's flags did not take effect")
    for problem in problems[:50]:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
