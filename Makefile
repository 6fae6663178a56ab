# Developer entry points. `make demo` and `make test` install what is missing
# (Debian packages only), build and install the package with its vignette,
# then run. The package is installed again only when one of its files has
# changed.

R ?= Rscript
CLANG_FORMAT ?= clang-format
APT_PACKAGES = r-base-dev r-cran-cpp11 r-cran-stringi r-cran-testthat publicsuffix psl \
  r-cran-knitr r-cran-rmarkdown pandoc bzip2 xz-utils
CHECK_PACKAGES = r-cran-cli r-cran-data.table qpdf

# The installed copy's DESCRIPTION, in the library R installs into (R_LIBS
# when set). R CMD INSTALL writes it afresh, so it stamps the install.
INSTALLED := $(shell $(R) -e 'cat(.libPaths()[1])' 2>/dev/null)/vorn/DESCRIPTION
PKG_FILES := DESCRIPTION NAMESPACE $(shell find R src inst man vignettes -type f \
  ! -name '*.o' ! -name '*.so' ! -name '*.dll' ! -path 'inst/doc/*' 2>/dev/null)
# The C and C++ sources that clang-format keeps in the repository's style.
FORMAT_FILES := $(wildcard src/*.cpp src/*.h fuzz/*.cpp fuzz/*.h \
  bench/*.cpp bench/*.c)

.PHONY: deps apt install demo test bench bench-against bench-kinds bench-walk valgrind memcheck check \
  sanitize format format-check slurm-test test-locales bench-scale bench-cli bench-first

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
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq \
	    --no-install-recommends $$missing; \
	fi

install: $(INSTALLED)

# Installing from the source directory builds no vignettes, so the vignette
# is rendered with the package just installed into inst/doc, and the package
# installed again to index it: the objects are up to date by then, so the
# second install takes seconds. inst/doc goes again afterwards, or R CMD
# build would warn that it ignores it. On failure the install is dated back,
# so that the next make does it all again.
$(INSTALLED): $(PKG_FILES) | deps
	@log=$$(mktemp); status=0; { R CMD INSTALL --preclean . && $(R) tools/vignettes.R && \
	  R CMD INSTALL . && $(R) -e 'stopifnot(nrow(vignette(package = "vorn")$$results) > 0)'; \
	} >"$$log" 2>&1 || status=$$?; rm -rf inst/doc; \
	if [ $$status != 0 ]; then cat "$$log"; rm -f "$$log"; \
	  [ ! -f "$@" ] || touch -d @0 "$@"; exit 1; fi; \
	rm -f "$$log"; echo "vorn installed"

demo: install
	$(R) tools/demo.R

test: install
	$(R) tools/run-tests.R

# The tests of names, rules and answers in the C, C.UTF-8 and Turkish
# locales, or in LOCALES (makes the Turkish one where it is missing).
test-locales: install
	bash tools/locales.sh $(LOCALES)

bench: install
	@$(MAKE) --no-print-directory apt PACKAGES=libpsl-dev
	$(R) bench/bench.R

# registrable_domain() against an earlier commit, in pairs in one process.
bench-against: install
	bash bench/against.sh $(REF)

# registrable_domain() per kind of name (IP addresses, punycode, URLs, ...)
# against plain names, in one run.
bench-kinds: install
	$(R) bench/kinds.R

# Answers at scale: host_parts() against registrable_domain(), cost per name
# as the batch grows, peers (libpsl, tldts), peak memory, repeats, the CLI.
bench-scale: install
	@$(MAKE) --no-print-directory apt PACKAGES="libpsl-dev psl time"
	$(R) bench/scale.R

# A session's first call on 1M and 8M names, each in a fresh process with
# R's default heap, against libpsl's loop, with its collections; LIBS: the
# builds to take turns (library paths; the installed one unless given).
bench-first: install
	@$(MAKE) --no-print-directory apt PACKAGES=libpsl-dev
	$(R) bench/first.R 3 $(LIBS)

# The command-line tool against libpsl's psl on 1M names, start-up included,
# with the floors of R's line I/O.
bench-cli: install
	@$(MAKE) --no-print-directory apt PACKAGES="psl"
	$(R) bench/cli.R

# The native walk alone, outside R: steadier than any figure taken in R.
bench-walk: install
	bash bench/walk.sh

valgrind: install
	bash tools/valgrind.sh

memcheck: install
	$(R) tools/memory-flat.R

# R CMD check --as-cran on the built tarball, offline and without the tests
# (`make test` runs them); fails on any ERROR or WARNING and on more than
# one NOTE.
check: deps
	@$(MAKE) --no-print-directory apt PACKAGES="$(CHECK_PACKAGES)"
	bash tools/check.sh

# The native core built alone under AddressSanitizer and UBSan, checked
# against a naive model, then a bounded libFuzzer run. FUZZ_BUILD: where
# the builds and the working corpus go (fuzz/build unless given).
sanitize:
	@$(MAKE) --no-print-directory apt PACKAGES="clang libclang-rt-14-dev"
	$(MAKE) -C fuzz asan $(if $(FUZZ_BUILD),BUILD=$(FUZZ_BUILD))
	$(MAKE) -C fuzz fuzz FUZZ_SECONDS=$${FUZZ_SECONDS:-60} $(if $(FUZZ_BUILD),BUILD=$(FUZZ_BUILD))

# The vignette's Slurm recipe on a single-node cluster that the test starts and
# stops itself: a batchtools job array (one job killed and one failing, both
# resubmitted) and future over Slurm, against one in-process call.
slurm-test: install
	bash tools/slurm/slurm-test.sh

# Rewrites the C and C++ sources in the repository's style (.clang-format);
# format-check fails, listing the differences, where a file is not.
format:
	@$(MAKE) --no-print-directory apt PACKAGES=clang-format
	$(CLANG_FORMAT) -i --style=file $(FORMAT_FILES)

format-check:
	@$(MAKE) --no-print-directory apt PACKAGES=clang-format
	$(CLANG_FORMAT) --dry-run -Werror --style=file $(FORMAT_FILES)
