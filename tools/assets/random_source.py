# SPDX-License-Identifier: MIT
"""A small deterministic random source. Part of tools/make_assets.py."""

# ---------------------------------------------------------------------------
# Small deterministic random source (no dependence on Python's own generator).


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state

    def below(self, n):
        return (self.next() >> 8) % n

    def unit(self):
        return (self.next() >> 8) / float(1 << 24)
