# Generates the names, then times libpsl and the floor on them.
#   Rscript bench/run.R [N] [REPEATS]
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[[1]]) else 1e6
repeats <- if (length(args) >= 2) as.integer(args[[2]]) else 3L
list_file <- "/usr/share/publicsuffix/public_suffix_list.dat"

here <- dirname(normalizePath(sub("^--file=", "",
  grep("^--file=", commandArgs(), value = TRUE)[1])))
source(file.path(here, "generate_names.R"))
source(file.path(here, "floor.R"))

build <- file.path(here, "build")
dir.create(build, showWarnings = FALSE)
names_file <- file.path(build, sprintf("names_%d.txt", as.integer(n)))
gen <- system.time(x <- generate_names(n, list_file))[["elapsed"]]
write_names(x, names_file)
cat(sprintf("generate_seconds %.3f\n", gen))

if (system2(file.path(here, "build.sh"), stdout = FALSE) != 0) stop("build failed")
system2(file.path(build, "libpsl_bench"), c(list_file, names_file, repeats))

floor_read <- load_floor()
x <- readLines(names_file, encoding = "UTF-8")
t <- vapply(seq_len(repeats), function(i) system.time(floor_read(x))[["elapsed"]], 0)
cat(sprintf("floor_seconds %.3f\n", median(t)))
