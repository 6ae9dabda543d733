#!/usr/bin/env bash
set -euo pipefail
touch "$1/sw.js"
