# The vignette's Slurm recipe, run for real on the single-node cluster that
# tools/slurm/slurm-test.sh starts: a batchtools job array over shares of one
# large file, one job killed mid-run and one failing, both resubmitted; then
# future.apply over the same cluster. Every answer is compared row for row
# with one in-process call.
#
# Usage: Rscript tools/slurm/slurm-test.R WORKDIR TEMPLATE
# Writes "passed failed" to WORKDIR/counts; the calling script prints the
# summary line.

args <- commandArgs(trailingOnly = TRUE)
work <- normalizePath(args[1])
template <- normalizePath(args[2])

passed <- 0L
failed <- 0L
check <- function(what, ok) {
  ok <- isTRUE(ok)
  cat(if (ok) "ok   " else "FAIL ", what, "\n", sep = "")
  if (ok) passed <<- passed + 1L else failed <<- failed + 1L
  invisible(ok)
}
# A bounded wait on the file system; never a timing assert.
wait_for <- function(cond, seconds = 120) {
  deadline <- Sys.time() + seconds
  while (!cond() && Sys.time() < deadline) Sys.sleep(0.2)
  cond()
}
strip_rownames <- function(df) {
  rownames(df) <- NULL
  df
}

suppressPackageStartupMessages({
  library(vorn)
  library(batchtools)
})
options(batchtools.progress = FALSE, batchtools.verbose = FALSE)
lib <- system.file(package = "vorn")
cat("vorn from", lib, "\n")

# Rules of our own on top of the list, so that a job that fell back to the
# default list instead of the shipped matcher gives different answers.
own_lines <- c("// ===BEGIN PRIVATE DOMAINS===", "corp.example", "*.dev.corp.example",
               "!www.dev.corp.example", "// ===END PRIVATE DOMAINS===")
own <- psl_rules(text = own_lines)

# A few hundred thousand names drawn from the rules (wildcards filled in,
# exceptions as they are; our own rules a hundred times as often as each of
# the list's), under random labels, with URLs, upper case, trailing dots and
# names that are not host names mixed in.
make_names <- function(n, rules, own) {
  set.seed(19)
  base <- sub("^!", "", rules$rule)
  weight <- ifelse(rules$rule %in% own$rule, 100, 1)
  labels <- c("www", "mail", "a", "b-c", "shop", "cdn1", "api", "dev", "xn--bcher-kva",
              "m\u00fcnchen", "\u98df\u72ee", "x", "tokyo", "blog")
  pick <- function(k) sample(labels, k, replace = TRUE)
  base <- sample(base, n, replace = TRUE, prob = weight)
  wild <- startsWith(base, "*.")
  base[wild] <- paste0(pick(sum(wild)), substring(base[wild], 2))
  depth <- sample(0:3, n, replace = TRUE, prob = c(0.2, 0.4, 0.3, 0.1))
  prefix <- vapply(depth, function(d) paste(pick(d), collapse = "."), "")
  hosts <- ifelse(nzchar(prefix), paste0(prefix, ".", base), base)
  odd <- sample(n, n %/% 10)
  form <- sample(6, length(odd), replace = TRUE)
  hosts[odd] <- ifelse(form == 1, paste0("https://", hosts[odd], ":8443/p?q=1"),
                ifelse(form == 2, toupper(hosts[odd]),
                ifelse(form == 3, paste0(hosts[odd], "."),
                ifelse(form == 4, sub("\\.", "..", hosts[odd]),
                ifelse(form == 5, "192.168.0.1", "")))))
  hosts
}

# Job functions live at top level: a closure made inside run() would carry
# all of run()'s data to every job.

# The recipe's job: read a share, answer it with the shipped matcher, write
# the result next to the others under its share's name, atomically. For
# the test it also notes each run, whether the matcher was rebuilt in the
# job, and the library vorn came from; `hook` holds one job mid-run.
answer_share <- function(file, m, out, hook = NULL) {
  cat(Sys.getenv("SLURM_JOB_ID"), "\n", sep = "",
      file = file.path(out, paste0(basename(file), ".runs")), append = TRUE)
  hosts <- readLines(file, encoding = "UTF-8")
  token <- m$state$token
  parts <- host_parts(hosts, matcher = m)
  rebuilt <- !identical(m$state$token, token)
  token <- m$state$token
  public_suffix("x.example", matcher = m)
  kept <- identical(m$state$token, token)
  dest <- file.path(out, sub("\\.txt$", ".rds", basename(file)))
  tmp <- paste0(dest, ".part")
  saveRDS(parts, tmp)
  if (!is.null(hook)) hook(file)
  file.rename(tmp, dest)
  list(rows = nrow(parts), rebuilt = rebuilt, kept = kept,
       lib = system.file(package = "vorn"), job = Sys.getenv("SLURM_JOB_ID"),
       task = Sys.getenv("SLURM_ARRAY_TASK_ID"))
}
# Holds a job whose share has a ".hold" flag until the flag goes.
hold <- function(file) {
  flag <- paste0(file, ".hold")
  if (!file.exists(flag)) return(invisible())
  file.create(paste0(file, ".started"))
  deadline <- Sys.time() + 150
  while (file.exists(flag) && Sys.time() < deadline) Sys.sleep(0.2)
}

# The future side: the list chosen by a pinned file each job sets itself.
answer_pinned <- function(x, pinned) {
  options(vorn.psl_file = pinned)
  list(rd = vorn::registrable_domain(x), job = Sys.getenv("SLURM_JOB_ID"),
       lib = system.file(package = "vorn"))
}

run <- function() {
  rules <- rbind(psl_rules(), own)
  m <- psl_matcher(rules)
  n <- 300000L
  hosts <- make_names(n, rules, own)

  # One large input file, split by lines into shares as the vignette shows.
  input <- file.path(work, "hosts.txt")
  writeLines(hosts, input, useBytes = TRUE)
  shares_dir <- file.path(work, "shares")
  dir.create(shares_dir)
  n_jobs <- 6L
  status <- system2("split", c("-n", paste0("l/", n_jobs), "-d", "--additional-suffix=.txt",
                               shQuote(input), shQuote(file.path(shares_dir, "hosts-"))))
  files <- sort(list.files(shares_dir, pattern = "\\.txt$", full.names = TRUE))
  check(sprintf("one file of %d names split by lines into %d shares", n, n_jobs),
        status == 0 && length(files) == n_jobs)
  hosts <- readLines(input, encoding = "UTF-8")
  check("the shares hold every line once, in order",
        identical(unlist(lapply(files, readLines, encoding = "UTF-8")), hosts))

  expected <- strip_rownames(host_parts(hosts, matcher = m))
  corp <- grepl("corp\\.example", hosts, fixed = FALSE)
  check("the generated names reach the list's own rules and ours",
        sum(corp) > 1000 && sum(!is.na(expected$section)) > n / 2 &&
          !identical(expected$registrable_domain[corp],
                     registrable_domain(hosts[corp])))

  out <- file.path(work, "parts")
  dir.create(out)
  reg <- makeRegistry(file.dir = file.path(work, "registry"), packages = "vorn",
                      conf.file = NA, make.default = FALSE)
  # Local disk: no need to wait the default 65 s for files to show up.
  reg$cluster.functions <- makeClusterFunctionsSlurm(template, array.jobs = TRUE,
                                                     fs.latency = 5)
  ids <- batchMap(answer_share, file = files,
                  more.args = list(m = m, out = out, hook = hold), reg = reg)
  check("one job per share", nrow(ids) == n_jobs)

  killed <- 4L
  broken <- 2L
  file.create(paste0(files[killed], ".hold"))
  away <- paste0(files[broken], ".away")
  file.rename(files[broken], away)       # its job fails: the share is missing

  ids$chunk <- 1L                        # all shares in one Slurm job array
  res <- list(chunks.as.arrayjobs = TRUE, walltime = 600, memory = 256)
  submitJobs(ids, resources = res, reg = reg)
  batch <- getJobTable(reg = reg)$batch.id
  check("submitted as one Slurm job array",
        length(unique(sub("_.*", "", batch))) == 1 &&
          identical(sub(".*_", "", batch), as.character(seq_len(n_jobs))))

  started <- wait_for(function() file.exists(paste0(files[killed], ".started")))
  check(sprintf("job %d is running, held before it writes its result", killed),
        started && killed %in% findRunning(reg = reg)$job.id)
  status <- system2("scancel", batch[killed])
  check(sprintf("scancel %s", batch[killed]), status == 0)

  all_done <- waitForJobs(sleep = 1, timeout = 150, reg = reg)
  check("the first round ends with jobs not done", identical(all_done, FALSE))
  check(sprintf("the killed job %d is expired", killed),
        identical(findExpired(reg = reg)$job.id, killed))
  errors <- getErrorMessages(reg = reg)
  check(sprintf("job %d failed on its missing share", broken),
        identical(findErrors(reg = reg)$job.id, broken) &&
          grepl("cannot open", errors$message[1]))
  check("every other job is done",
        identical(findDone(reg = reg)$job.id, setdiff(seq_len(n_jobs), c(broken, killed))))
  check("the killed job left no result, only its unfinished file",
        !file.exists(file.path(out, sprintf("hosts-%02d.rds", killed - 1L))) &&
          file.exists(file.path(out, sprintf("hosts-%02d.rds.part", killed - 1L))))

  # The fix, then the recipe's resubmission of what failed or vanished.
  file.rename(away, files[broken])
  unlink(paste0(files[killed], ".hold"))
  again <- rbind(findErrors(reg = reg), findExpired(reg = reg))
  again$chunk <- 1L
  submitJobs(again, resources = res, reg = reg)
  all_done <- waitForJobs(sleep = 1, timeout = 150, reg = reg)
  check("after resubmission every job is done",
        isTRUE(all_done) && identical(findDone(reg = reg)$job.id, seq_len(n_jobs)))

  runs <- vapply(files, function(f) length(readLines(file.path(out, paste0(basename(f), ".runs")))), 1L)
  check("the two resubmitted jobs ran twice, the others once",
        identical(unname(runs), ifelse(seq_len(n_jobs) %in% c(broken, killed), 2L, 1L)))
  check("one result per share, no unfinished file left",
        identical(sort(list.files(out, pattern = "\\.rds")),
                  sub("\\.txt$", ".rds", basename(files))))

  results <- reduceResultsList(reg = reg)
  check("each job rebuilt the shipped matcher once and kept it",
        all(vapply(results, function(r) r$rebuilt && r$kept, NA)))
  check("each job loaded vorn from the submitting session's library",
        all(vapply(results, function(r) identical(r$lib, lib), NA)))
  check("each job ran as its own Slurm array task",
        all(nzchar(vapply(results, `[[`, "", "job"))) &&
          !anyDuplicated(vapply(results, `[[`, "", "job")) &&
          all(nzchar(vapply(results, `[[`, "", "task"))))

  # Gather in input order and compare with the in-process answer.
  gathered <- do.call(rbind, lapply(files, function(f) {
    readRDS(file.path(out, sub("\\.txt$", ".rds", basename(f))))
  }))
  gathered <- strip_rownames(gathered)
  check(sprintf("gathered %d rows, one per input line", nrow(gathered)),
        nrow(gathered) == n && sum(vapply(results, `[[`, 1L, "rows")) == n)
  check("the gathered answers equal one in-process call, row for row",
        identical(gathered, expected))

  # future over the same cluster: four futures, each its own Slurm job; the
  # list chosen once by the matcher, once by a pinned file that every job
  # sets for itself.
  pinned <- file.path(work, "pinned.dat")
  writeLines(c(readLines(psl_default_file(), encoding = "UTF-8"), own_lines), pinned,
             useBytes = TRUE)
  old <- options(vorn.psl_file = pinned)
  want <- registrable_domain(hosts)
  options(old)
  check("the pinned file answers differently from the default list",
        identical(want, expected$registrable_domain) &&
          !identical(want, registrable_domain(hosts)))

  options(future.cache.path = file.path(work, "future"))
  future::plan(future.batchtools::batchtools_slurm, template = template,
               resources = list(walltime = 600, memory = 256))
  chunks <- split(hosts, cut(seq_along(hosts), 4, labels = FALSE))
  by_matcher <- future.apply::future_lapply(chunks, registrable_domain, matcher = m)
  check("future_lapply over Slurm with the matcher equals the in-process answers",
        identical(unname(unlist(by_matcher)), expected$registrable_domain))
  got <- future.apply::future_lapply(chunks, answer_pinned, pinned = pinned)
  future::plan(future::sequential)
  jobs <- vapply(got, `[[`, "", "job")
  check("future_lapply ran four Slurm jobs",
        length(jobs) == 4 && all(nzchar(jobs)) && !anyDuplicated(jobs))
  check("future's jobs loaded vorn from the submitting session's library",
        all(vapply(got, function(r) identical(r$lib, lib), NA)))
  check("future_lapply over Slurm with the pinned file equals the in-process answers",
        identical(unname(unlist(lapply(got, `[[`, "rd"))), want))
}

tryCatch(run(), error = function(e) check(paste("no error:", conditionMessage(e)), FALSE))
writeLines(paste(passed, failed), file.path(work, "counts"))
