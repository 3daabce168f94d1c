# SPDX-License-Identifier: MIT
"""The pieces tools/make_assets.py builds the bundled games from, one module per kind."""
