# Developer entry points. `make demo` and `make test` install what is missing
# (Debian packages only), build and install the package, then run.

R ?= Rscript
APT_PACKAGES = r-base-dev r-cran-cpp11 r-cran-stringi r-cran-testthat publicsuffix psl
CHECK_PACKAGES = r-cran-knitr r-cran-rmarkdown r-cran-cli pandoc qpdf

.PHONY: deps apt install demo test test-locales bench bench-walk valgrind memcheck check sanitize

deps:
	@$(MAKE) --no-print-directory apt PACKAGES="$(APT_PACKAGES)"

apt:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

install: deps
	@log=$$(mktemp); R CMD INSTALL --preclean . >"$$log" 2>&1 || { cat "$$log"; rm -f "$$log"; exit 1; }; \
	rm -f "$$log"; echo "vorn installed"


demo: install
	$(R) tools/demo.R

test: install
	$(R) tools/run-tests.R

# The tests of names, rules and answers in the C, C.UTF-8 and Turkish
# locales (makes the Turkish one where it is missing).
test-locales: install
	bash tools/locales.sh

bench: install
	@dpkg -s libpsl-dev >/dev/null 2>&1 || apt-get install -y -qq libpsl-dev
	$(R) bench/bench.R

# The native walk alone, outside R: steadier than any figure taken in R.
bench-walk: install
	bash bench/walk.sh

valgrind: install
	bash tools/valgrind.sh

memcheck: install
	$(R) tools/memory-flat.R

# R CMD check --as-cran on the built tarball, offline; fails on any ERROR or
# WARNING and on more than one NOTE.
check: deps
	@$(MAKE) --no-print-directory apt PACKAGES="$(CHECK_PACKAGES)"
	bash tools/check.sh

# The native core built alone under AddressSanitizer and UBSan, checked
# against a naive model, then a bounded libFuzzer run.
sanitize:
	@$(MAKE) --no-print-directory apt PACKAGES="clang libclang-rt-14-dev"
	$(MAKE) -C fuzz asan
	$(MAKE) -C fuzz fuzz FUZZ_SECONDS=$${FUZZ_SECONDS:-60}
